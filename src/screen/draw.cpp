// Writing at a cell and the framed dialogs of the commands and tools.
#include "screen/draw.h"

#include <cstdio>

#include "console/conio.h"
#include "console/textmem.h"
#include "screen/screen.h"

void put_char(int col, int row, int ch) {
    GotoXY(col - 1, row - 1);
    putch(ch);
}

void put_text(int col, int row, const char* text) {
    GotoXY(col - 1, row - 1);
    cputs(text);
}

void put_text(int col, int row, int attr, const char* text) {
    textattr(attr);
    put_text(col, row, text);
}

void put_hex2(int col, int row, int value) {
    char digits[4];
    std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned>(value) & 0xFFu);
    put_text(col, row, digits);
}

void put_hex2(int col, int row, int attr, int value) {
    textattr(attr);
    put_hex2(col, row, value);
}

void cursor_to(int col, int row) { GotoXY(col - 1, row - 1); }

void poke_cell(int col, int row, int attr, uint8_t ch) {
    if (col < 1 || col > platform::kCols || row < 1 || row > platform::kRows) return;
    platform::cell_char(col - 1, row - 1) = ch;
    platform::cell_attr(col - 1, row - 1) = static_cast<uint8_t>(attr);
}

void poke_text(int col, int row, int attr, const char* text) {
    for (int i = 0; text[i] != '\0'; ++i) poke_cell(col + i, row, attr, static_cast<uint8_t>(text[i]));
}

void frame_box(int fg, int bg, const CellRect& r) { box(fg, bg, r.left - 1, r.top - 1, r.right - 1, r.bottom - 1); }

void draw_dialog(const DialogLayout& lay, CellText title, CellText question,
                 std::initializer_list<CellText> hints) {
    frame_box(15, 1, lay.outer);
    put_text(title.col, title.row, 0x9B, title.text);
    frame_box(15, 7, lay.inner);
    put_text(question.col, question.row, 0x70, question.text);
    for (const CellText& h : hints) put_text(h.col, h.row, 0x1F, h.text);
}

void close_dialog(const DialogLayout& lay) {
    clear_area(lay.cleared.left, lay.cleared.top, lay.cleared.right, lay.cleared.bottom);
}
