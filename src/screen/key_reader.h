// The one-key reader of the adjustment screens and dialogs: one character at a time,
// upper-cased, and the codes the screens act on.
#pragma once

extern int kbdval;
extern char kbdvalin;
extern char kbdvalup;

// The codes mkeycheck gives for the keys the adjustment screens and dialogs act on:
// characters as typed (upper-cased), extended keys by their scan code. After the
// upper-casing and 7-bit masking the letters G H I K M O P Q give the same codes as
// Home, Up, PgUp, Left, Right, End, Down and PgDn.
namespace mkey {
constexpr int kEnter = 0x0D;
constexpr int kEsc = 0x1B;
constexpr int kYes = 0x59;
constexpr int kNo = 0x4E;
constexpr int kHome = 0x47;
constexpr int kUp = 0x48;
constexpr int kPgUp = 0x49;
constexpr int kLeft = 0x4B;
constexpr int kRight = 0x4D;
constexpr int kEnd = 0x4F;
constexpr int kDown = 0x50;
constexpr int kPgDn = 0x51;
}  // namespace mkey

// Wait for one character, upper-case it and return it AND 0x7F (also left in kbdval).
// An extended key gives 0, then its scan code on the next call.
int mkeycheck();

// Waits for one key and takes all of it: gives its character, or 0 for an extended
// key, whose scan code is taken too so that it is never read as a character.
int read_char_skip_extended();
// Waits for any key and takes all of it.
void wait_any_key();
