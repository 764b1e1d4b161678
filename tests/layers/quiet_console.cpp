// Compiled with the link layer's include path only: the console is not found.
#include "console/conio.h"
