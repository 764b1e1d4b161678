// The console library over the text memory: windows, attributes, the cursor,
// writing, saved rectangles and the key reads.
#include "console/conio.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "process/clock.h"
#include "process/frontend.h"
#include "console/keyboard.h"
#include "process/reset.h"
#include "console/textmem.h"

using platform::cell_attr;
using platform::cell_char;
using platform::text_memory;

namespace {

// The window's edges are 1-based and inclusive. The cursor is not kept here but in text memory,
// 0-based and absolute, so con_put and tty_put share it.
struct Console {
    int left = 1, top = 1, right = 80, bottom = 25;  // 1-based window
    int attr = 0x07;
    // -1 stands for none; every test is for >= 0, so a scan code of 0 still counts as pending.
    int pending_scan = -1;  // scan code still to come after getch gave 0
};

Console g_con;

// Takes 1-based inclusive edges. Rows are copied from the top down, so each is read before it is
// overwritten; a one-row area skips the copying and is just blanked in attr.
void scroll_up(int left, int top, int right, int bottom, int attr) {
    for (int r = top; r < bottom; ++r)
        for (int c = left; c <= right; ++c) {
            cell_char(c - 1, r - 1) = cell_char(c - 1, r);
            cell_attr(c - 1, r - 1) = cell_attr(c - 1, r);
        }
    for (int c = left; c <= right; ++c) {
        cell_char(c - 1, bottom - 1) = ' ';
        cell_attr(c - 1, bottom - 1) = static_cast<uint8_t>(attr);
    }
}

// One character through the console library, inside the window.
void con_put(unsigned char ch) {
    auto& t = text_memory();
    int x = t.cursor_x + 1, y = t.cursor_y + 1;  // 1-based absolute
    // tty_put ignores the window and can leave the cursor outside it; writing then restarts at the
    // window's top left corner.
    if (x < g_con.left || x > g_con.right || y < g_con.top || y > g_con.bottom) {
        x = g_con.left;
        y = g_con.top;
    }
    switch (ch) {
    case 7: platform::frontend().bell(); return;
    case 8: if (x > g_con.left) --x; break;
    // Line feed keeps the column, so a new line at the left edge needs a carriage return as well.
    case 10: ++y; break;
    case 13: x = g_con.left; break;
    default:
        cell_char(x - 1, y - 1) = ch;
        cell_attr(x - 1, y - 1) = static_cast<uint8_t>(g_con.attr);
        ++x;
        break;
    }
    // The wrap happens as soon as the last column is filled: in the full 80 by 25 window, a
    // character at 80,25 scrolls at once and leaves the cursor at 1,25.
    if (x > g_con.right) {
        x = g_con.left;
        ++y;
    }
    if (y > g_con.bottom) {
        scroll_up(g_con.left, g_con.top, g_con.right, g_con.bottom, g_con.attr);
        y = g_con.bottom;
    }
    t.cursor_x = x - 1;
    t.cursor_y = y - 1;
}

// One character through plain standard output (the BIOS teletype).
void tty_put(unsigned char ch) {
    auto& t = text_memory();
    int x = t.cursor_x, y = t.cursor_y;  // 0-based
    switch (ch) {
    case 7: platform::frontend().bell(); return;
    case 8: if (x > 0) --x; break;
    // To the next multiple of 8: column 3 goes to 8, and 8 to 16. No cells are blanked on the way.
    case 9: x = (x / 8 + 1) * 8; break;
    case 10: x = 0; ++y; break;  // text-mode standard output: CR LF
    case 13: x = 0; break;
    default:
        // Only the character is stored; the cell keeps the attribute it had, whatever textattr has
        // set.
        cell_char(x, y) = ch;
        ++x;
        break;
    }
    if (x >= platform::kCols) {
        x = 0;
        ++y;
    }
    if (y >= platform::kRows) {
        // The whole screen scrolls, not the window, and the new row is grey on black.
        scroll_up(1, 1, platform::kCols, platform::kRows, 0x07);
        y = platform::kRows - 1;
    }
    t.cursor_x = x;
    t.cursor_y = y;
}

std::vector<char> vformat(const char* fmt, va_list ap) {
    va_list ap2;
    // The measuring pass uses up its argument list, so it works on a copy and leaves ap for the
    // real pass.
    va_copy(ap2, ap);
    const int n = std::vsnprintf(nullptr, 0, fmt, ap2);
    va_end(ap2);
    // An empty result or a formatting error gives a single NUL, so callers can take data() as a
    // string in every case.
    std::vector<char> buf(n > 0 ? static_cast<size_t>(n) + 1 : 1, '\0');
    if (n > 0) std::vsnprintf(buf.data(), buf.size(), fmt, ap);
    return buf;
}

bool rect_ok(int l, int t, int r, int b) {
    return l >= 1 && t >= 1 && r <= platform::kCols && b <= platform::kRows && l <= r && t <= b;
}

}  // namespace

void textattr(int attr) { g_con.attr = attr & 0xFF; }
// Keeps the background and takes the blink bit from color: 0x1F with color 0x8E becomes 0x9E.
void textcolor(int color) { g_con.attr = (g_con.attr & 0x70) | (color & 0x8F); }
// Keeps the foreground and the blink bit: 0x07 with color 1 becomes 0x17.
void textbackground(int color) { g_con.attr = (g_con.attr & 0x8F) | ((color & 7) << 4); }

// A rectangle off the screen or inside out is ignored and the old window stays. The edges are set
// before gotoxy, which counts from them.
void window(int left, int top, int right, int bottom) {
    if (!rect_ok(left, top, right, bottom)) return;
    g_con.left = left;
    g_con.top = top;
    g_con.right = right;
    g_con.bottom = bottom;
    gotoxy(1, 1);
}

void clrscr() {
    for (int r = g_con.top; r <= g_con.bottom; ++r)
        for (int c = g_con.left; c <= g_con.right; ++c) {
            cell_char(c - 1, r - 1) = ' ';
            cell_attr(c - 1, r - 1) = static_cast<uint8_t>(g_con.attr);
        }
    gotoxy(1, 1);
}

// Coordinates count from the window's corner: with left at 10, x = 3 is screen column 12, stored
// as 11. A position outside the window leaves the cursor where it was.
void gotoxy(int x, int y) {
    const int ax = g_con.left + x - 1, ay = g_con.top + y - 1;
    if (x < 1 || y < 1 || ax > g_con.right || ay > g_con.bottom) return;
    text_memory().cursor_x = ax - 1;
    text_memory().cursor_y = ay - 1;
}

int putch(int ch) {
    con_put(static_cast<unsigned char>(ch));
    return ch & 0xFF;
}

// Returns the last character written, or 0 for an empty string, where cprintf returns a length.
int cputs(const char* s) {
    int last = 0;
    for (; *s; ++s) last = putch(static_cast<unsigned char>(*s));
    return last;
}

int cprintf(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::vector<char> buf = vformat(fmt, ap);
    va_end(ap);
    cputs(buf.data());
    return static_cast<int>(std::strlen(buf.data()));
}

// The inverse of gotoxy; the result can fall below 1 or past the window when tty_put has moved the
// cursor out of it.
int wherex() { return text_memory().cursor_x + 1 - g_con.left + 1; }
int wherey() { return text_memory().cursor_y + 1 - g_con.top + 1; }

// Coordinates are the screen's, not the window's. buf takes two bytes a cell, character then
// attribute, row by row: 4000 bytes for 80 by 25. A bad rectangle returns 0 with buf untouched.
int gettext(int left, int top, int right, int bottom, void* buf) {
    if (!rect_ok(left, top, right, bottom)) return 0;
    auto* p = static_cast<uint8_t*>(buf);
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c) {
            *p++ = cell_char(c - 1, r - 1);
            *p++ = cell_attr(c - 1, r - 1);
        }
    return 1;
}

// Reads the layout gettext writes; neither the cursor nor the current attribute is used or
// changed.
int puttext(int left, int top, int right, int bottom, const void* buf) {
    if (!rect_ok(left, top, right, bottom)) return 0;
    const auto* p = static_cast<const uint8_t*>(buf);
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c) {
            cell_char(c - 1, r - 1) = *p++;
            cell_attr(c - 1, r - 1) = *p++;
        }
    return 1;
}

void gettextinfo(text_info* info) {
    info->winleft = static_cast<unsigned char>(g_con.left);
    info->wintop = static_cast<unsigned char>(g_con.top);
    info->winright = static_cast<unsigned char>(g_con.right);
    info->winbottom = static_cast<unsigned char>(g_con.bottom);
    info->attribute = static_cast<unsigned char>(g_con.attr);
    info->normattr = 0x07;
    info->currmode = 3;
    info->screenheight = platform::kRows;
    info->screenwidth = platform::kCols;
    info->curx = static_cast<unsigned char>(wherex());
    info->cury = static_cast<unsigned char>(wherey());
}

int stdout_puts(const char* s) {
    int n = 0;
    for (; *s; ++s, ++n) tty_put(static_cast<unsigned char>(*s));
    return n;
}

int stdout_printf(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::vector<char> buf = vformat(fmt, ap);
    va_end(ap);
    return stdout_puts(buf.data());
}

// A key word holds the character in its low byte and the scan code in its high byte. When the
// character is 0, the scan code is kept for the next call: 0x3B00 gives 0, then 0x3B.
int getch() {
    if (g_con.pending_scan >= 0) {
        const int s = g_con.pending_scan;
        g_con.pending_scan = -1;
        return s;
    }
    const uint16_t k = platform::key_read();
    const int ch = k & 0xFF;
    if (ch == 0) g_con.pending_scan = k >> 8;
    return ch;
}

// A kept scan code counts as a key, so a caller that polls before each getch still fetches the
// second half.
int kbhit() { return g_con.pending_scan >= 0 || platform::key_available(); }

// 1 looks without consuming, 0 reads. A scan code left by getch is shifted back into a key word,
// 0x3B to 0x3B00, so the two ways of reading can be mixed.
int bioskey(int cmd) {
    if (cmd == 1) {
        if (g_con.pending_scan >= 0) return g_con.pending_scan << 8;
        return platform::key_peek();
    }
    if (cmd == 0) {
        if (g_con.pending_scan >= 0) {
            const int s = g_con.pending_scan;
            g_con.pending_scan = -1;
            return s << 8;
        }
        return platform::key_read();
    }
    return 0;
}

void delay(unsigned ms) { platform::delay_ms(ms); }

// Restores the full window, grey on black and no kept scan code; text memory, and the cursor with
// it, is not touched.
void conio_reset() { g_con = Console{}; }

namespace {
platform::StateReset conio_reset_hook(conio_reset);
}  // namespace
