// A file of the EEPROM layer that reaches sideways into alignment past its include path.
#include "../alignment/adjust.h"
