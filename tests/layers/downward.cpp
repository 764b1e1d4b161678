// Compiled with the model layer's include path only: everything below it is found.
#include "model/sfd.h"
#include "platform/conio.h"
#include "screen/screen.h"
