// Writing at a cell, and the framed dialogs of the service commands and the tools.
// Positions are the screen's 1-based columns and rows.
#pragma once
#include <cstdint>
#include <initializer_list>

// Through the console, from the cell (col, row): the hardware cursor goes there and
// the text is written in the colours in force, or in attr.
void put_char(int col, int row, int ch);
void put_text(int col, int row, const char* text);
void put_text(int col, int row, int attr, const char* text);
// A byte as two upper-case hexadecimal digits, the same way.
void put_hex2(int col, int row, int value);
void put_hex2(int col, int row, int attr, int value);
// The hardware cursor to the cell, where plain standard output (which keeps the
// colours already on the screen) goes on.
void cursor_to(int col, int row);

// Straight into the text memory: the cursor and the window do not count, nothing
// wraps, cells off the screen are skipped.
void poke_cell(int col, int row, int attr, uint8_t ch);
void poke_text(int col, int row, int attr, const char* text);

struct CellRect {
    int left, top, right, bottom;
};

struct CellText {
    int col, row;
    const char* text;
};

// A double-line box (box) with 1-based corners.
void frame_box(int fg, int bg, const CellRect& r);

// The two-box dialog: a white-on-blue frame round `outer` with the title blinking
// light cyan on blue, a white-on-grey frame round `inner` with the question black on
// grey, and hint lines white on blue. `cleared` is what leaving clears.
struct DialogLayout {
    CellRect outer, inner, cleared;
};

// The two shapes the service commands and the EEPROM tools use.
constexpr DialogLayout kDialogA{{18, 12, 64, 21}, {21, 14, 61, 16}, {17, 6, 64, 21}};
constexpr DialogLayout kDialogB{{18, 11, 64, 21}, {24, 13, 58, 15}, {17, 9, 64, 21}};

void draw_dialog(const DialogLayout& lay, CellText title, CellText question,
                 std::initializer_list<CellText> hints);
// The cleared rectangle to blanks on light grey, the whole screen the window again.
void close_dialog(const DialogLayout& lay);
