// The text-screen layer: display check, cursor, boxes, attribute runs, numbers read
// back from the screen, message boxes and the single-line box of the model list.
#include "screen/screen.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/conio.h"
#include "console/keyboard.h"
#include "process/exit.h"
#include "process/frontend.h"
#include "process/reset.h"
#include "console/saved_area.h"
#include "console/textmem.h"
#include "screen/draw.h"
#include "screen/key_reader.h"

uint8_t* video_seg = platform::text_bytes();

namespace {

platform::StartValues screen_start_values(video_seg);

// The colour text memory (segment 0xB800), which change_attr and the number readers
// address whatever video_seg holds.
uint8_t* colour_text() { return platform::text_bytes(); }

// A field read back is at most 13 cells wide.
constexpr int kReadWidth = 13;

// The characters of num cells from the 1-based cell (x, y), as a C string.
void copy_cells(int x, int y, int num, char (&buf)[kReadWidth + 1]) {
    if (num > kReadWidth) num = kReadWidth;
    int n = 0;
    for (int i = 0; i < num; ++i) {
        const int off = platform::cell_offset(x - 1 + i, y - 1);
        if (off < 0) break;
        buf[n++] = static_cast<char>(colour_text()[off]);
    }
    buf[n] = '\0';
}

char read_buf[kReadWidth + 1];
char fread_buf[kReadWidth + 1];

}  // namespace

int VideoMode() { return platform::frontend().video_mode(); }

void SetSegment() {
    const int mode = VideoMode();
    if (mode != 2 && mode != 3 && mode != 7) {
        // The terminal has not been taken over yet: this goes to the real output.
        std::fputs("\n\tVideo must be in 80 column text mode.\n", stdout);
        std::fflush(stdout);
        platform::program_exit(1);
    }
    // One text memory serves both the monochrome (mode 7) and the colour segment.
    video_seg = platform::text_bytes();
}

void Cls() {
    for (int i = 0; i < platform::kCols * platform::kRows; ++i) {
        video_seg[2 * i] = 0x20;
        video_seg[2 * i + 1] = 0x07;
    }
}

void GotoXY(int x, int y) {
    platform::text_memory().cursor_x = x;
    platform::text_memory().cursor_y = y;
}

void SizeCursor(int start, int end) {
    platform::text_memory().cursor_start = start;
    platform::text_memory().cursor_end = end;
}

void cursor_on() { SizeCursor(6, 7); }
void cursor_off() { SizeCursor(0x20, 8); }

int exist(const char* s, int ch) {
    for (int i = 0; s[i] != '\0'; ++i)
        if (static_cast<unsigned char>(s[i]) == (ch & 0xFF)) return i + 1;
    return 0;
}

void box(int blc, int bbc, int bpxl, int bpyt, int bpxr, int bpyb) {
    textcolor(blc);
    textbackground(bbc);
    const int left = bpxl + 1, top = bpyt + 1, right = bpxr + 1, bottom = bpyb + 1;
    for (int c = left + 1; c <= right - 1; ++c) {
        put_char(c, top, 0xCD);
        for (int r = top + 1; r <= bottom - 1; ++r) put_char(c, r, ' ');
        put_char(c, bottom, 0xCD);
    }
    for (int r = top + 1; r <= bottom - 1; ++r) {
        put_char(left, r, 0xBA);
        put_char(right, r, 0xBA);
    }
    put_char(left, top, 0xC9);
    put_char(left, bottom, 0xC8);
    put_char(right, top, 0xBB);
    put_char(right, bottom, 0xBC);
}

void change_attr(int x, int y, int num, int attr) {
    for (int i = 0; i < num; ++i) {
        const int off = platform::cell_offset(x - 1 + i, y - 1);
        if (off < 0) break;
        uint8_t& a = colour_text()[off + 1];
        a = static_cast<uint8_t>((attr & 0xF0) | (a & 0x0F));
    }
}

int16_t read_scrn(int x, int y, int num) {
    copy_cells(x, y, num, read_buf);
    return static_cast<int16_t>(std::strtol(read_buf, nullptr, 10));
}

float fread_scrn(int x, int y, int num) {
    copy_cells(x, y, num, fread_buf);
    // Only a plain decimal number counts (blanks, sign, digits, point, exponent):
    // no "inf", "nan" or hexadecimal forms.
    const char* p = fread_buf;
    while (*p == ' ' || *p == '\t') ++p;
    const char* start = p;
    if (*p == '+' || *p == '-') ++p;
    bool digits = false;
    while (std::isdigit(static_cast<unsigned char>(*p))) ++p, digits = true;
    if (*p == '.') {
        ++p;
        while (std::isdigit(static_cast<unsigned char>(*p))) ++p, digits = true;
    }
    if (!digits) return 0.0f;
    if (*p == 'e' || *p == 'E') {
        const char* q = p + 1;
        if (*q == '+' || *q == '-') ++q;
        if (std::isdigit(static_cast<unsigned char>(*q))) {
            while (std::isdigit(static_cast<unsigned char>(*q))) ++q;
            p = q;
        }
    }
    char num_text[kReadWidth + 1];
    const size_t n = static_cast<size_t>(p - start);
    std::memcpy(num_text, start, n);
    num_text[n] = '\0';
    return std::strtof(num_text, nullptr);
}

namespace {

enum class Stay { kSecond, kKey, kSecondOrKey };

// The note of message and message2; stay chooses how long it stands.
void show_note(int x, int y, const char* comment, Stay stay) {
    const int len = static_cast<int>(std::strlen(comment));
    const platform::SavedArea under(x, y, x + len + 2, y + 2, platform::SavedArea::Window::kRestore);
    window(1, 1, 80, 25);
    textattr(0x4F);
    gotoxy(x + 1, y + 1);
    cputs(comment);
    if (stay == Stay::kKey) {
        wait_any_key();
    } else if (stay == Stay::kSecond) {
        delay(1000);
    } else {
        // Looked at every 10 ms: a key waits at most that long, and stays queued
        // for the screen.
        for (int waited = 0; waited < 1000 && !platform::key_available(); waited += 10) delay(10);
    }
}

}  // namespace

void message(int x, int y, const char* comment) { show_note(x, y, comment, Stay::kSecond); }
void message2(int x, int y, const char* comment) { show_note(x, y, comment, Stay::kKey); }
void passing_message(int x, int y, const char* comment) { show_note(x, y, comment, Stay::kSecondOrKey); }

void transmission_error() { message(10, 15, " Data transmission ERROR! Please check your system!"); }

void Text_Box(int x1, int y1, int x2, int y2) {
    gotoxy(x1, y1);
    putch(0xDA);
    for (int c = x1 + 1; c <= x2 - 1; ++c) putch(0xC4);
    gotoxy(x2, y1);
    putch(0xBF);
    for (int r = y1 + 1; r <= y2 - 1; ++r) {
        gotoxy(x1, r);
        putch(0xB3);
        gotoxy(x2, r);
        putch(0xB3);
    }
    gotoxy(x1, y2);
    putch(0xC0);
    for (int c = x1 + 1; c <= x2 - 1; ++c) putch(0xC4);
    gotoxy(x2, y2);
    putch(0xD9);
}

void Text_Hline(int x1, int y1, int x2) {
    gotoxy(x1, y1);
    putch(0xC3);
    for (int c = x1 + 1; c <= x2; ++c) putch(0xC4);
    gotoxy(x2 + 1, y1);
    putch(0xB4);
}

void clear_area(int left, int top, int right, int bottom) {
    window(left, top, right, bottom);
    textbackground(7);
    clrscr();
    window(1, 1, 80, 25);
}

void RowNote::show(const std::string& text) {
    if (under_ && text == shown_) return;
    under_.reset();  // the cells of a shorter or longer note back first
    shown_ = text;
    if (text.empty()) return;
    const int len = static_cast<int>(text.size());
    const int col = col_ + len - 1 <= 80 ? col_ : 80 - len + 1;
    under_.emplace(col, row_, col + len - 1, row_);
    std::vector<unsigned char> cells(2 * text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        cells[2 * i] = static_cast<unsigned char>(text[i]);
        cells[2 * i + 1] = 0x4F;
    }
    puttext(col, row_, col + len - 1, row_, cells.data());
}
