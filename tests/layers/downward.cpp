// Compiled with the editors layer's include path only: everything below it is found.
#include "link/monitor.h"
#include "model/sfd.h"
#include "console/conio.h"
#include "screen/screen.h"
