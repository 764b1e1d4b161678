// The text screen: 80 x 25 cells of a CP437 character byte and an attribute byte
// (foreground + 16 x background, bit 7 blink), laid out as the colour text memory
// of a PC: the cell at 0-based column c, row r is at byte 160 * r + 2 * c.
// Everything the program draws lands here; the front ends paint from here.
#pragma once
#include <cstdint>

namespace platform {

constexpr int kCols = 80;
constexpr int kRows = 25;
constexpr int kTextBytes = kCols * kRows * 2;

struct TextMemory {
    uint8_t bytes[kTextBytes];
    int cursor_x;      // hardware cursor, 0-based column
    int cursor_y;      // hardware cursor, 0-based row
    int cursor_start;  // cursor shape: first scan line (bit 5 set hides it)
    int cursor_end;    // cursor shape: last scan line
};

TextMemory& text_memory();
inline uint8_t* text_bytes() { return text_memory().bytes; }

// Byte offset of the 0-based cell's character (its attribute is the next byte), or -1
// when the cell lies outside the text memory. The memory is one run of rows, as on
// the PC: a column past the right edge is a cell of the next row.
constexpr int cell_offset(int col, int row) {
    const int off = 2 * kCols * row + 2 * col;
    return off >= 0 && off + 1 < kTextBytes ? off : -1;
}

// 0-based cell access, for a cell on the screen.
inline uint8_t& cell_char(int col, int row) { return text_memory().bytes[cell_offset(col, row)]; }
inline uint8_t& cell_attr(int col, int row) { return text_memory().bytes[cell_offset(col, row) + 1]; }

// Whether the cursor shape shows a cursor: start line without the hide bit and not after the end line.
bool cursor_visible();

// Program-start state: all cells 0x0720, cursor at 0,0 with shape 6-7.
void textmem_reset();

}  // namespace platform
