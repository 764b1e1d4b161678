// Text attributes on terminals with 16, 8 and no colours.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "console/colours.h"

using namespace platform;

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

// Without colours (a monochrome terminal, or NO_COLOR) a selection shows in reverse
// video and its unselected neighbours do not, also where the terminal does not
// blink; the adjustment screens' selected item differs by its intensity.
TEST(Colours, WithoutColoursTheSelectionIsTheReversedCell) {
    const struct {
        uint8_t normal, selected;
    } pairs[] = {
        {0x1F, 0xAF},  // main bar: white on blue, and blinking white on green
        {0x1F, 0xDF},  // drop-down: blinking white on magenta
        {0x1F, 0x5F},  // drop-down: the item just chosen, white on magenta
        {0x2F, 0x4F},  // model list: white on green, the bar white on red
        {0x10, 0x20},  // table editor: the cursor cell, black on green
        {0x10, 0x40},  // table editor: the cell being edited, on red
    };
    for (const auto& p : pairs) {
        EXPECT_FALSE(cell_style(p.normal, ColourDepth::kMono).reverse) << std::hex << int(p.normal);
        EXPECT_TRUE(cell_style(p.selected, ColourDepth::kMono).reverse) << std::hex << int(p.selected);
    }
    const CellStyle item = cell_style(0x17, ColourDepth::kMono), selected_item = cell_style(0x1F, ColourDepth::kMono);
    EXPECT_NE(item.bold, selected_item.bold);
    EXPECT_TRUE(cell_style(0xAF, ColourDepth::kMono).blink);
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
