// Compiled with the link layer's include path only: the console is not found.
#include "platform/conio.h"
