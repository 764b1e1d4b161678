// The terminal front end's pure parts: key decoding and the video mode decision.
// Painting and key reading on a real terminal are covered by the end-to-end tests in
// tmux.
#include <gtest/gtest.h>

#include <string>

#include "platform/keys.h"
#include "platform/terminal.h"

using namespace platform;

// A BIOS code has the scan code in its high byte and the character in its low byte: a and A share
// scan code 0x1E and differ in 0x61 and 0x41, while extended keys such as F1 (0x3B00) have a low
// byte of 0. is_key tells a curses key code from a character with the same number: 0777 is 511,
// which is also U+01FF. Input with no equivalent gives 0.
TEST(Keys, TerminalKeysBecomeBiosCodes) {
    const struct {
        int code;
        bool is_key;
        uint16_t bios;
    } cases[] = {
        {curses_key::kUp, true, kKeyUp},
        {curses_key::kDown, true, kKeyDown},
        {curses_key::kLeft, true, kKeyLeft},
        {curses_key::kRight, true, kKeyRight},
        {curses_key::kHome, true, kKeyHome},
        {curses_key::kEnd, true, kKeyEnd},
        {curses_key::kA1, true, kKeyHome},
        {curses_key::kC1, true, kKeyEnd},
        {curses_key::kPgUp, true, kKeyPgUp},
        {curses_key::kPgDn, true, kKeyPgDn},
        {curses_key::kF0 + 1, true, 0x3B00},
        {curses_key::kF0 + 9, true, kKeyF9},
        {curses_key::kF0 + 10, true, kKeyF10},
        {curses_key::kEnter, true, kKeyEnter},
        {curses_key::kBackspace, true, kKeyBackspace},
        {curses_key::kBackTab, true, 0x0F00},
        {0777, true, 0},  // a key the program does not know
        {'\r', false, kKeyEnter},
        {'\n', false, kKeyEnter},
        {27, false, kKeyEsc},
        {'\t', false, kKeyTab},
        {8, false, kKeyBackspace},
        {127, false, kKeyBackspace},
        {' ', false, kKeySpace},
        {'a', false, 0x1E61},
        {'A', false, 0x1E41},
        {'g', false, 0x2267},
        {'5', false, 0x0635},
        {'+', false, 0x0D2B},
        {3, false, 0x2E03},         // Ctrl-C is an ordinary key
        {0x00E9, false, 0x0082},    // e acute: its code page 437 byte
        {0x4E00, false, 0},         // nothing in code page 437
    };
    for (const auto& c : cases)
        EXPECT_EQ(bios_key(c.code, c.is_key), c.bios) << "code " << c.code << (c.is_key ? " (key)" : "");
}

// Mode 3 is the colour text mode and 7 the monochrome one; 1 means the program cannot run here and
// comes with a reason. In the facts, rows stand before columns, but the message for a terminal
// short in both gives columns first: 20 rows and 60 columns read "60 x 20". With the size
// sufficient, 8 colours give mode 3, while 2 or -1 give mode 7.
TEST(VideoMode, DecidedFromTheTerminal) {
    const struct {
        TerminalFacts f;
        int mode;
        const char* says;  // part of the reason, for mode 1
    } cases[] = {
        {{false, true, "xterm", 25, 80, 256}, 1, "not a terminal"},
        {{true, true, "xterm", 24, 80, 256}, 1, "24 rows and the program needs 25"},
        {{true, true, "xterm", 25, 79, 256}, 1, "79 columns and the program needs 80"},
        {{true, true, "xterm", 20, 60, 256}, 1, "60 x 20"},
        {{true, false, "nosuchterm", 25, 80, 0}, 1, "nosuchterm"},
        {{true, false, "", 25, 80, 0}, 1, "TERM is not set"},
        {{true, true, "dumb", 25, 80, -1, false}, 1, "cannot place the cursor"},
        {{true, true, "xterm-256color", 25, 80, 256}, 3, ""},
        {{true, true, "xterm", 40, 120, 8}, 3, ""},
        {{true, true, "vt100", 25, 80, -1}, 7, ""},
        {{true, true, "xterm-mono", 30, 100, 2}, 7, ""},
    };
    for (const auto& c : cases) {
        // Filled beforehand to show that a usable terminal clears the old reason. A refusal must
        // also fit on one line.
        std::string why = "stale";
        EXPECT_EQ(video_mode_for(c.f, &why), c.mode) << c.f.term << " " << c.f.cols << "x" << c.f.rows;
        if (c.mode == 1) {
            EXPECT_NE(why.find(c.says), std::string::npos) << why;
            EXPECT_EQ(why.find('\n'), std::string::npos);
        } else {
            EXPECT_EQ(why, "");
        }
    }
}
