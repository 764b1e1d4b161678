// A tool that uses the screens and nothing of the bus it is granted.
#include "screen/screen.h"
