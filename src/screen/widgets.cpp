// The small input widgets: yes/no question, hexadecimal cell editor, integer and real
// number fields, the number prompt and the ruled table frame.
#include "screen/widgets.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "process/clock.h"
#include "console/conio.h"
#include "console/keyboard.h"
#include "console/keys.h"
#include "console/saved_area.h"
#include "screen/key_reader.h"
#include "screen/screen.h"

using platform::kCharBackspace;
using platform::kCharEnter;
using platform::kCharEsc;

signed char yes_no(int x, int y, const char* comment) {
    const int len = static_cast<int>(std::strlen(comment));
    const int right = x + len + 3 > 80 ? 80 : x + len + 3;
    platform::SavedArea under(x, y, right, y, platform::SavedArea::Window::kRestore);
    window(1, 1, 80, 25);
    textattr(0x4F);
    gotoxy(x, y);
    cputs(comment);
    int ch;
    do {
        ch = std::toupper(read_char_skip_extended());
    } while (ch != 'Y' && ch != 'N' && ch != kCharEsc);
    under.restore();
    if (ch == 'Y') return 1;
    if (ch == kCharEsc) return -1;
    return 0;
}

signed char Iedit(int x, int y, int16_t* val, int len, int radix, bool empty_keeps) {
    constexpr int kPlaces = 15;
    if (len > kPlaces - 1) len = kPlaces - 1;
    if (len < 1) len = 1;
    if (radix < 2 || radix > 36) radix = 16;
    char buf[kPlaces + 1];
    std::memset(buf, 0, sizeof buf);

    // The value as text in the radix; a negative value as its 16-bit pattern.
    {
        char text[20];
        unsigned v = static_cast<uint16_t>(*val);
        int n = 0;
        do {
            const unsigned d = v % static_cast<unsigned>(radix);
            text[n++] = static_cast<char>(d < 10 ? '0' + d : 'A' + d - 10);
            v /= static_cast<unsigned>(radix);
        } while (v != 0);
        if (n > len) {
            // Too long for the field: keep its first len characters, show nothing.
            for (int i = 0; i < len; ++i) buf[i] = text[n - 1 - i];
        } else {
            for (int i = 0; i < n; ++i) buf[i] = text[n - 1 - i];
            gotoxy(x + len - n, y);
            cputs(buf);
        }
    }

    cursor_on();
    int p = 0;
    int ch;
    do {
        gotoxy(x + p, y);
        ch = getch();
        const bool accepted = ch == ' ' || ch == '-' || std::isxdigit(ch);
        if (accepted) {
            if (p < len) {
                buf[p] = static_cast<char>(std::toupper(ch));
                ++p;
                gotoxy(x, y);
                cputs(buf);
            }
        } else if (ch == kCharBackspace) {
            if (p > 0) {
                for (int i = p - 1; i <= len - 1; ++i) buf[i] = buf[i + 1];
                buf[p - 1] = ' ';
                gotoxy(x, y);
                cputs(buf);
                --p;
            }
        } else if (ch == 0) {
            const int scan = getch();
            if (scan == platform::kScanLeft && p > 0) --p;
            if (scan == platform::kScanRight && p < len - 1) ++p;
            gotoxy(x + p, y);
        }
    } while (ch != kCharEnter && ch != kCharEsc);
    cursor_off();

    if (ch == kCharEsc) return -1;
    if (p == 0 && empty_keeps) return 1;
    // Only the characters left of the cursor count; anything typed that is not a
    // hexadecimal digit counts as 0, so the value always fits the field.
    buf[p] = '\0';
    uint16_t v = 0;
    for (int i = 0; buf[i] != '\0'; ++i) {
        const int c = static_cast<unsigned char>(buf[i]);
        int d = 0;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        v = static_cast<uint16_t>(v * radix + d);
    }
    *val = static_cast<int16_t>(v);
    return 1;
}

namespace {

// The typed field of iedittext and fedittext; point tells whether '.' is accepted.
signed char edit_text(int x, int y, int num, int color, int bkcolor, bool point) {
    cursor_on();
    textcolor(color);
    textbackground(bkcolor);
    gotoxy(x, y);
    int c = 0;
    int key;
    do {
        key = bioskey(0);
        const int ch = platform::char_of(key);
        const bool accepted = (ch >= '0' && ch <= '9') || ch == '-' || (point && ch == '.');
        if (accepted) {
            if (c < num) {
                putch(ch);
                ++c;
            }
        } else if (key == platform::kKeyLeft) {
            if (c > 0) {
                gotoxy(wherex() - 1, wherey());
                --c;
            }
        } else if (key == platform::kKeyRight) {
            if (c < num - 1) {
                gotoxy(wherex() + 1, wherey());
                ++c;
            }
        }
    } while (key != platform::kKeyEsc && platform::char_of(key) != kCharEnter);
    // Everything from the cursor onward is dropped.
    gotoxy(x + c, y);
    for (int i = x + c; i <= x + num - 1; ++i) putch(' ');
    if (point) fre_wr(x, y, num);
    else ire_wr(x, y, num);
    cursor_off();
    return key == platform::kKeyEsc ? -1 : 1;
}

}  // namespace

signed char iedittext(int x, int y, int num, int color, int bkcolor) {
    return edit_text(x, y, num, color, bkcolor, false);
}

signed char fedittext(int x, int y, int num, int color, int bkcolor) {
    return edit_text(x, y, num, color, bkcolor, true);
}

void ire_wr(int x, int y, int num) {
    const int n = read_scrn(x, y, num);
    gotoxy(x, y);
    for (int i = 0; i < num; ++i) putch(' ');
    gotoxy(x, y);
    cprintf("%*d", num, n);
}

void fre_wr(int x, int y, int num) {
    float f = fread_scrn(x, y, num);
    if (f > 999.99f) f = 0;
    gotoxy(x, y);
    cprintf("%6.2f", static_cast<double>(f));
}

namespace {

// The red bar of a prompt on row y from column x to right, with its comment from
// column x + 1; the console window is the bar's.
void draw_bar(int x, int y, int right, const char* comment) {
    window(x, y, right, y);
    textattr(0x4F);
    clrscr();
    gotoxy(2, 1);
    cputs(comment);
}

// The field of the bar blanked, the cursor at its start.
void blank_field(int field, int width) {
    gotoxy(field, 1);
    cputs(std::string(static_cast<size_t>(width), ' ').c_str());
    gotoxy(field, 1);
}

}  // namespace

int prompt_bar(int x, int y, const char* comment, char* text, bool (*accept)(int ch), int max, bool upper) {
    // A name typed ahead is kept whole.
    const platform::TextEntry typed_ahead(static_cast<size_t>(max) + platform::kKeyBufferKeys);
    const int len = static_cast<int>(std::strlen(comment));
    const int width = max > 8 ? max + 2 : 10;  // the field
    const int right = x + len + width + 6 > 80 ? 80 : x + len + width + 6;
    platform::SavedArea under(x, y, right, y, platform::SavedArea::Window::kRestore);
    draw_bar(x, y, right, comment);
    const int field = len + 2;  // window column of screen column x + len + 1
    auto show = [&] {
        blank_field(field, width);
        cputs(text);
    };
    show();
    int c = static_cast<int>(std::strlen(text));

    int ch;
    do {
        ch = read_char_skip_extended();
        if (upper) ch = std::toupper(ch);
        if (c >= max) c = max - 1;  // at most max characters: one more replaces the last
        if (ch == 0 || ch == kCharEnter || ch == kCharEsc) continue;
        if (ch == kCharBackspace) {
            if (c > 0) {
                --c;
                text[c] = '\0';
                show();
                platform::tone(500, 50);
            }
        } else if (accept(ch)) {
            text[c] = static_cast<char>(ch);
            text[c + 1] = '\0';
            ++c;
            show();
        }
    } while (ch != kCharEnter && ch != kCharEsc);

    under.restore();
    return ch;
}

bool text_prompt(int x, int y, const char* comment, int max, TextCheck check, bool esc_leaves, std::string* text) {
    // A scanner's burst of a whole serial number and its Enter, and what a fast
    // typist types ahead, wait in the buffer whole.
    const platform::TextEntry typed_ahead(static_cast<size_t>(max) + platform::kKeyBufferKeys);
    // Enough to tell a text that is too long; the rest of a runaway burst is not kept.
    const size_t room = static_cast<size_t>(max) + 64;
    const int len = static_cast<int>(std::strlen(comment));
    // A long bar stops short of the frame's right edge.
    const int right = x + len + max + 8 > 79 ? 79 : x + len + max + 8;
    const int field = len + 2;  // window column of screen column x + len + 1
    const int width = std::min(max + 2, right - x + 1 - field);
    platform::SavedArea under(x, y, right, y, platform::SavedArea::Window::kRestore);
    draw_bar(x, y, right, comment);
    auto show = [&](const std::string& t, int attr) {
        textattr(attr);
        blank_field(field, width);
        // The end of a text longer than the field; a character that has no glyph of
        // its own (a Tab, a control key) as a '?', so that the operator sees it is there.
        const size_t shown = static_cast<size_t>(width - 1);
        std::string glyphs = t.size() > shown ? t.substr(t.size() - shown) : t;
        for (char& c : glyphs)
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '?';
        cputs(glyphs.c_str());
        textattr(0x4F);
    };
    std::string typed;
    bool refused = false;  // a reason stands in the field
    for (;;) {
        const int ch = read_char_skip_extended();
        if (ch == 0) continue;
        if (refused) {  // the next scan begins
            refused = false;
            show("", 0x4F);
        }
        if (ch == kCharEsc) {
            if (!esc_leaves) continue;
            under.restore();
            return false;
        }
        if (ch == kCharEnter) {
            const std::string why = check(typed);
            if (why.empty()) break;
            typed.clear();
            refused = true;
            show(" " + why, 0x4E);
            putch(7);
            continue;
        }
        if (ch == kCharBackspace) {
            if (!typed.empty()) {
                typed.pop_back();
                show(typed, 0x4F);
                platform::tone(500, 50);
            }
            continue;
        }
        if (typed.size() < room) typed += static_cast<char>(ch);
        show(typed, 0x4F);
    }
    under.restore();
    *text = typed;
    return true;
}

int16_t user_input(int x, int y, int num, const char* comment) {
    char text[30];
    std::snprintf(text, sizeof text, "%d", num);
    const int last = prompt_bar(x, y, comment, text, [](int ch) { return ch >= '0' && ch <= '9'; });
    if (last == kCharEsc) return 0;
    // A number too large for 16 bits stays at the nearest end instead of wrapping.
    long v = std::strtol(text, nullptr, 10);
    if (v > 32767) v = 32767;
    if (v < -32768) v = -32768;
    return static_cast<int16_t>(v);
}

namespace {

// One ruled line: left at x, per column its width of '-' and a junction, the last
// junction replaced by the right end.
void rule_line(int x, int y, int xnum, const int16_t* xarray, int left, int junction, int right) {
    gotoxy(x, y);
    putch(left);
    int b = x;
    for (int k = 0; k < xnum; ++k) {
        for (int i = 0; i < xarray[k]; ++i) putch(0xC4);
        putch(junction);
        b += xarray[k] + 1;
    }
    gotoxy(b, y);
    putch(right);
}

}  // namespace

void Text_Fline(int x, int y, int xnum, const int16_t* xarray) {
    rule_line(x, y, xnum, xarray, 0xDA, 0xC2, 0xBF);
}

void Text_Mline(int x, int y, int xnum, int ynum, const int16_t* xarray, const int16_t* yarray) {
    int r = y;
    for (int j = 0; j < ynum; ++j) {
        for (int t = 1; t <= yarray[j]; ++t) {
            int b = x;
            for (int k = 0; k <= xnum; ++k) {
                gotoxy(b, r + t);
                putch(0xB3);
                if (k < xnum) b += xarray[k] + 1;
            }
        }
        r += yarray[j] + 1;
        rule_line(x, r, xnum, xarray, 0xC3, 0xC5, 0xB4);
    }
}

void Text_Eline(int x, int y, int xnum, int ynum, const int16_t* xarray, const int16_t* yarray) {
    int r = y;
    for (int j = 0; j < ynum; ++j) r += yarray[j] + 1;
    rule_line(x, r, xnum, xarray, 0xC0, 0xC1, 0xD9);
}

void Text_Tag(int x, int y, int xnum, int ynum, const int16_t* xarray, const int16_t* yarray) {
    Text_Fline(x, y, xnum, xarray);
    Text_Mline(x, y, xnum, ynum, xarray, yarray);
    Text_Eline(x, y, xnum, ynum, xarray, yarray);
}
