// The console library the program draws and reads keys with: a current window
// (1-based), a current attribute and the hardware cursor of the text memory.
// Writing wraps at the window's right edge and scrolls the window at its bottom;
// character 7 rings the bell instead of being shown.
#pragma once
#include <cstdint>

struct text_info {
    unsigned char winleft, wintop, winright, winbottom;
    unsigned char attribute, normattr, currmode;
    unsigned char screenheight, screenwidth;
    unsigned char curx, cury;
};

void textattr(int attr);
void textcolor(int color);       // bits 0-3 and the blink bit 7 of color
void textbackground(int color);  // background = color AND 7
void window(int left, int top, int right, int bottom);
void clrscr();
void gotoxy(int x, int y);  // 1-based, relative to the window; ignored outside it
int cputs(const char* s);
int cprintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
int putch(int ch);
int wherex();
int wherey();
int gettext(int left, int top, int right, int bottom, void* buf);
int puttext(int left, int top, int right, int bottom, const void* buf);
void gettextinfo(text_info* info);

// Plain standard output: characters go to the screen at the hardware cursor, keep the
// attributes already in their cells, wrap at column 80 and scroll the whole screen;
// "\n" starts the next line at column 1.
int stdout_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
int stdout_puts(const char* s);

// Keys. getch reads a character without echo; an extended key gives 0, then its
// scan code on the next call. bioskey(0) reads a 16-bit key code, bioskey(1) gives the
// waiting key's code without taking it (0 when none). kbhit tells whether one waits.
int getch();
int kbhit();
int bioskey(int cmd);

// Millisecond pause.
void delay(unsigned ms);

// Program-start state of the console: full-screen window, attribute 0x07.
void conio_reset();
