// The one-key reader of the adjustment screens and dialogs: one character at a time,
// upper-cased (the codes are those of platform/keys.h).
#pragma once

extern int kbdval;
extern char kbdvalin;
extern char kbdvalup;

// Wait for one character, upper-case it and return it AND 0x7F (also left in kbdval).
// An extended key gives 0, then its scan code on the next call (platform::kScanUp and
// the rest). After the upper-casing and 7-bit masking the letters G H I K M O P Q
// give the same codes as Home, Up, PgUp, Left, Right, End, Down and PgDn.
int mkeycheck();

// Waits for one key and takes all of it: gives its character, or 0 for an extended
// key, whose scan code is taken too so that it is never read as a character.
int read_char_skip_extended();
// Waits for any key and takes all of it.
void wait_any_key();
