// Compiled with the model layer's include path only: the screens are not found.
#include "screen/screen.h"
