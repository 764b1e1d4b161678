// What the EEPROM tools share beyond the drawing helpers of screen/draw.h.
#pragma once
#include "platform/conio.h"
#include "screen/draw.h"

namespace eeprom_tools {

// Waits for any key and takes all of it (both codes of an extended key).
inline void wait_any_key() {
    if (getch() == 0) getch();
}

}  // namespace eeprom_tools
