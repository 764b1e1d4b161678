// Drawing helpers shared by the EEPROM tools. Positions are 1-based screen cells.
#pragma once
#include <cstdio>

#include "platform/conio.h"
#include "screen/screen.h"

namespace eeprom_tools {

// Text at (col, row) in the attribute.
inline void put_at(int col, int row, int attr, const char* s) {
    GotoXY(col - 1, row - 1);
    textattr(attr);
    cputs(s);
}

// A byte as two hexadecimal digits at (col, row) in the attribute.
inline void put_hex(int col, int row, int attr, unsigned value) {
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02X", value & 0xFF);
    put_at(col, row, attr, buf);
}

// The hardware cursor to (col, row), where row labels go through plain standard
// output (stdout_printf), which keeps the colours already on the screen.
inline void cursor_to(int col, int row) { GotoXY(col - 1, row - 1); }

// Waits for any key and takes all of it (both codes of an extended key).
inline void wait_any_key() {
    if (getch() == 0) getch();
}

// Frame with 1-based corners.
inline void frame(int fg, int bg, int left, int top, int right, int bottom) {
    box(fg, bg, left - 1, top - 1, right - 1, bottom - 1);
}

}  // namespace eeprom_tools
