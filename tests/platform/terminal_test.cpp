// The terminal front end's pure parts: code page 437, colours, key decoding and the
// video mode decision. Painting and key reading on a real terminal are covered by the
// end-to-end tests in tmux.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

#include "platform/keys.h"
#include "platform/terminal.h"

using namespace platform;

TEST(Cp437, GlyphsOfTheProgramAndEachRegionOfTheTable) {
    const struct {
        uint8_t code;
        char32_t u;
    } cases[] = {
        {0x00, U' '},    {0x01, U'\u263A'}, {0x1F, U'\u25BC'}, {0x41, U'A'},      {0x7E, U'~'},
        {0x7F, U'\u2302'}, {0x80, U'\u00C7'}, {0x9B, U'\u00A2'}, {0xAF, U'\u00BB'}, {0xB0, U'\u2591'},
        {0xB1, U'\u2592'}, {0xB2, U'\u2593'}, {0xB3, U'\u2502'}, {0xBA, U'\u2551'}, {0xBB, U'\u2557'},
        {0xBC, U'\u255D'}, {0xBF, U'\u2510'}, {0xC0, U'\u2514'}, {0xC3, U'\u251C'}, {0xC4, U'\u2500'},
        {0xC8, U'\u255A'}, {0xC9, U'\u2554'}, {0xCD, U'\u2550'}, {0xD9, U'\u2518'}, {0xDA, U'\u250C'},
        {0xDB, U'\u2588'}, {0xDF, U'\u2580'}, {0xE0, U'\u03B1'}, {0xE1, U'\u00DF'}, {0xF8, U'\u00B0'},
        {0xFE, U'\u25A0'}, {0xFF, U'\u00A0'},
    };
    for (const auto& c : cases)
        EXPECT_EQ(static_cast<uint32_t>(cp437_unicode(c.code)), static_cast<uint32_t>(c.u))
            << "code 0x" << std::hex << int(c.code);
}

TEST(Cp437, EveryCodeHasItsOwnCharacterAndTypesBackToItself) {
    std::set<char32_t> seen;
    for (int b = 1; b < 256; ++b) {
        const char32_t u = cp437_unicode(static_cast<uint8_t>(b));
        EXPECT_TRUE(seen.insert(u).second) << "code 0x" << std::hex << b << " repeats a character";
        EXPECT_EQ(cp437_from_unicode(u), b) << "code 0x" << std::hex << b;
    }
    EXPECT_EQ(cp437_from_unicode(U'\u4E00'), -1);
}

TEST(Cp437, WithoutUnicodeLinesUseTheAlternateSetAndTheRestPlainAscii) {
    // Double and single lines of the same shape share one line-drawing character.
    const struct {
        uint8_t single, dbl;
        char acs;
    } lines[] = {
        {0xDA, 0xC9, 'l'}, {0xBF, 0xBB, 'k'}, {0xC0, 0xC8, 'm'}, {0xD9, 0xBC, 'j'}, {0xC4, 0xCD, 'q'},
        {0xB3, 0xBA, 'x'}, {0xC3, 0xCC, 't'}, {0xB4, 0xB9, 'u'}, {0xC1, 0xCA, 'v'}, {0xC2, 0xCB, 'w'},
        {0xC5, 0xCE, 'n'},
    };
    for (const auto& l : lines) {
        EXPECT_EQ(cp437_acs(l.single), l.acs);
        EXPECT_EQ(cp437_acs(l.dbl), l.acs);
    }
    EXPECT_EQ(cp437_acs(0xB1), 'a');
    EXPECT_EQ(cp437_acs(0xDB), '0');
    EXPECT_EQ(cp437_acs('A'), 0);
    EXPECT_EQ(cp437_acs(0x82), 0);

    EXPECT_EQ(cp437_ascii('A'), 'A');
    EXPECT_EQ(cp437_ascii(0x82), 'e');
    EXPECT_EQ(cp437_ascii(0x9A), 'U');
    EXPECT_EQ(cp437_ascii(0xE3), 'p');
    for (int b = 0; b < 256; ++b)
        EXPECT_TRUE(std::isprint(static_cast<unsigned char>(cp437_ascii(static_cast<uint8_t>(b)))))
            << "code 0x" << std::hex << b;
}

TEST(Colours, CgaBlueAndRedSwapPlacesInAnsiOrder) {
    const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    for (int c = 0; c < 8; ++c) EXPECT_EQ(cga_to_ansi(c), ansi[c]) << "CGA colour " << c;
}

TEST(Colours, AttributesOnSixteenEightAndNoColours) {
    const struct {
        uint8_t attr;
        ColourDepth depth;
        int fg, bg;
        bool bold, blink, blank;
    } cases[] = {
        {0x71, ColourDepth::k16, 4, 7, false, false, false},   // blue on light grey
        {0x1F, ColourDepth::k16, 15, 4, false, false, false},  // white on blue
        {0x4F, ColourDepth::k16, 15, 1, false, false, false},  // white on red
        {0xAF, ColourDepth::k16, 15, 2, false, true, false},   // blinking white on green
        {0x1F, ColourDepth::k8, 7, 4, true, false, false},     // bright comes out bold
        {0x0E, ColourDepth::k8, 3, 0, true, false, false},     // yellow
        {0x00, ColourDepth::k16, 7, 0, false, false, true},    // black on black: a blank
        {0x00, ColourDepth::k8, 7, 0, false, false, true},
    };
    for (const auto& c : cases) {
        const CellStyle s = cell_style(c.attr, c.depth);
        SCOPED_TRACE(testing::Message() << "attribute 0x" << std::hex << int(c.attr));
        EXPECT_EQ(s.fg, c.fg);
        EXPECT_EQ(s.bg, c.bg);
        EXPECT_EQ(s.bold, c.bold);
        EXPECT_EQ(s.blink, c.blink);
        EXPECT_EQ(s.blank, c.blank);
    }
    const CellStyle grey = cell_style(0x08, ColourDepth::k8);
    EXPECT_TRUE(grey.dim);
    EXPECT_FALSE(grey.blank);

    const CellStyle on_grey = cell_style(0x70, ColourDepth::kMono);
    EXPECT_TRUE(on_grey.reverse);
    EXPECT_TRUE(cell_style(0x0F, ColourDepth::kMono).bold);
    EXPECT_TRUE(cell_style(0x01, ColourDepth::kMono).underline);
    EXPECT_FALSE(cell_style(0x07, ColourDepth::kMono).reverse);
}

TEST(Colours, EachColourCombinationHasItsOwnPairWithinTheTerminalsRange) {
    for (ColourDepth d : {ColourDepth::k16, ColourDepth::k8}) {
        std::set<std::pair<int, int>> combos;
        std::set<int> pairs;
        for (int a = 0; a < 256; ++a) {
            const CellStyle s = cell_style(static_cast<uint8_t>(a), d);
            EXPECT_GT(s.pair, 0);
            EXPECT_LT(s.pair, colour_pairs_needed(d));
            if (s.blank || s.dim) continue;
            if (combos.insert({s.fg, s.bg}).second) {
                EXPECT_TRUE(pairs.insert(s.pair).second);
            }
        }
    }
}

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
