// Compiled with the model layer's include path only: a layer above it is not found.
#include "alignment/adjust.h"
