// Code page 437 as the terminal shows it, with and without Unicode.
#include <gtest/gtest.h>

#include <cctype>
#include <set>

#include "console/cp437.h"

using namespace platform;

// Samples control codes, ASCII, accented letters, shades, lines, blocks and symbols, so a shifted
// or damaged stretch of the table shows up. Code 0x00 reads as a space and 0xFF as a no-break
// space.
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
    // Starts at 1 because code 0 shares the space with 0x20: it would repeat a character and could
    // not map back to itself.
    for (int b = 1; b < 256; ++b) {
        const char32_t u = cp437_unicode(static_cast<uint8_t>(b));
        EXPECT_TRUE(seen.insert(u).second) << "code 0x" << std::hex << b << " repeats a character";
        EXPECT_EQ(cp437_from_unicode(u), b) << "code 0x" << std::hex << b;
    }
    // A character outside the code page gives -1, which no byte value can be mistaken for.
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
    EXPECT_EQ(cp437_acs(0xDB), 0);  // shown solid, not as a letter
    EXPECT_EQ(cp437_acs('A'), 0);
    EXPECT_EQ(cp437_acs(0x82), 0);

    EXPECT_EQ(cp437_ascii('A'), 'A');
    // Accented letters lose their accent and Greek ones take a similar Latin letter: 0x82 (e
    // acute) gives 'e', 0xE3 (pi) gives 'p'.
    EXPECT_EQ(cp437_ascii(0x82), 'e');
    EXPECT_EQ(cp437_ascii(0x9A), 'U');
    EXPECT_EQ(cp437_ascii(0xE3), 'p');
    // Code 0 and the control range are included, because a raw control byte sent to a terminal
    // would be acted on instead of filling one cell.
    for (int b = 0; b < 256; ++b)
        EXPECT_TRUE(std::isprint(static_cast<unsigned char>(cp437_ascii(static_cast<uint8_t>(b)))))
            << "code 0x" << std::hex << b;
}

// The alternate-set letters of real terminal descriptions (the first of each acsc pair).
namespace {
// The tests below pick entries by index, so the order matters: 0 has every letter used here, 1 has
// lines but neither arrows nor 'h', and 3 has nothing.
const struct {
    const char* term;
    const char* acs;
} kTerminals[] = {
    {"linux, screen, tmux", "+,-.0`afghijklmnopqrstuvwxyz{|}~"},
    {"xterm", "`afgijklmnopqrstuvwxyz{|}~"},
    {"vt100", "`afgjklmnopqrstuvwxyz{|}~"},
    {"none", ""},
};

// How much of its cell a stand-in covers: the order a bar's levels are told by.
int coverage(const FallbackGlyph& g) {
    // Solid is tested first, since such a cell is a full block whatever its character. The scale
    // runs from 1 to 4 across both alternate-set and ASCII glyphs, so a mixture of the two can
    // still be compared.
    if (g.solid) return 4;
    // An unexpected glyph scores -1, which breaks the ordering checks instead of passing
    // unnoticed.
    if (g.acs) return g.ch == 'h' ? 1 : g.ch == 'a' ? 2 : -1;
    return g.ch == '.' ? 1 : g.ch == ':' ? 2 : g.ch == '#' ? 3 : -1;
}
}  // namespace

TEST(Cp437, WithoutUnicodeTheThreeShadesStayDistinctAndInOrder) {
    for (const auto& t : kTerminals)
        for (bool reverse : {true, false}) {
            // Each terminal is tried with and without reverse video, as a solid cell may not be
            // available without it and the dark shade then needs another glyph that is still
            // denser than the medium one.
            SCOPED_TRACE(testing::Message() << t.term << (reverse ? "" : " without reverse video"));
            const int light = coverage(cp437_fallback(0xB0, t.acs, reverse));
            const int medium = coverage(cp437_fallback(0xB1, t.acs, reverse));
            const int dark = coverage(cp437_fallback(0xB2, t.acs, reverse));
            EXPECT_GT(light, 0);
            EXPECT_LT(light, medium);
            EXPECT_LT(medium, dark);
        }
    // Where the terminal has them: board of squares, checker board, a solid cell.
    const FallbackGlyph light = cp437_fallback(0xB0, kTerminals[0].acs, true);
    EXPECT_TRUE(light.acs && light.ch == 'h');
    EXPECT_TRUE(cp437_fallback(0xB2, kTerminals[0].acs, true).solid);
    // A full block needs no alternate-set letter: with reverse video it stays solid even on the
    // terminal that has none.
    EXPECT_TRUE(cp437_fallback(0xDB, kTerminals[3].acs, true).solid);
}

TEST(Cp437, WithoutUnicodeBoxesAndArrowsKeepTheirMeaning) {
    const struct {
        uint8_t ch;
        char acs;    // where the terminal has it
        char ascii;  // where it does not
    } cases[] = {
        {0xC9, 'l', '+'}, {0xCD, 'q', '='}, {0xBA, 'x', '|'}, {0xDA, 'l', '+'}, {0xC4, 'q', '-'},
        {0xB3, 'x', '|'}, {0xC3, 't', '+'}, {0x18, '-', '^'}, {0x19, '.', 'v'}, {0x1A, '+', '>'},
        {0x1B, ',', '<'}, {0x10, '+', '>'}, {0x11, ',', '<'}, {0xDC, 's', '_'}, {0xDF, 'o', '"'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "code 0x" << std::hex << int(c.ch));
        // The first terminal offers all the letters in the table, so every case must come out as a
        // line-drawing glyph here.
        const FallbackGlyph with = cp437_fallback(c.ch, kTerminals[0].acs, true);
        EXPECT_TRUE(with.acs);
        EXPECT_EQ(with.ch, c.acs);
        // With an empty letter list the same codes must fall back to ASCII even though reverse
        // video is available. Double and single horizontal lines, which share 'q' above, are told
        // apart here as '=' and '-'.
        const FallbackGlyph without = cp437_fallback(c.ch, "", true);
        EXPECT_FALSE(without.acs || without.solid);
        EXPECT_EQ(without.ch, c.ascii);
    }
    // An xterm has the lines but not the arrows.
    EXPECT_TRUE(cp437_fallback(0xC9, kTerminals[1].acs, true).acs);
    // The fallback is decided glyph by glyph: this list has 'l' for the corner but no '+', so the
    // right arrow becomes '>' while the box keeps its lines.
    EXPECT_EQ(cp437_fallback(0x1A, kTerminals[1].acs, true).ch, '>');
}
