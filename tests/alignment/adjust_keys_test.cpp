// The one-key reader, the key stepper and the bars of the adjustment screens.
#include <string>
#include <vector>

#include "alignment/adjust.h"
#include "model/sfd.h"
#include "console/conio.h"
#include "console/keys.h"
#include "console/textmem.h"
#include "support/harness.h"

namespace {

using enum platform::KeyCode;
using testing_support::screen_attr;
using testing_support::screen_text;

class AdjustKeys : public testing_support::AppTest {};

TEST_F(AdjustKeys, StartStateHoldsTheItemTableAndTheScreenSizes) {
    const int want_max[35] = {5, 5, 2, 3, 4, 2, 3};
    for (int i = 0; i < 35; ++i) EXPECT_EQ(adjportmax[i], want_max[i]) << i;
    EXPECT_STREQ(adjtitle[0], " H-POSI ");
    EXPECT_STREQ(adjtitle[23], " G2_ADJ");
    EXPECT_STREQ(adjtitle[25], " High Voltage ");
    EXPECT_STREQ(adjtitle[27], " DEGAUSSING ");
    EXPECT_EQ(adjtitle[28], nullptr);
    EXPECT_EQ(adjtitle[34], nullptr);

    // The selection per screen is program state: a reset puts it back.
    adjport[3] = 2;
    adjportmax[2] = 9;
    testing_support::reset_program_state();
    EXPECT_EQ(adjport[3], 0);
    EXPECT_EQ(adjportmax[2], 2);
}

TEST_F(AdjustKeys, KeyReaderUpperCasesAndKeepsSevenBits) {
    struct Case {
        uint16_t key;
        char in, up;
        int val;
    };
    const Case cases[] = {
        {platform::key_for_char('a'), 'a', 'A', 0x41},
        {platform::key_for_char('Z'), 'Z', 'Z', 0x5A},
        {platform::key_for_char('1'), '1', '1', 0x31},
        {platform::kKeyEnter, 13, 13, 0x0D},
        {platform::kKeyEsc, 27, 27, 0x1B},
        // A character with bit 7 set loses it: 0xC8 reads as 0x48.
        {0x00C8, static_cast<char>(0xC8), static_cast<char>(0xC8), 0x48},
    };
    for (const Case& c : cases) {
        fe.key(c.key);
        EXPECT_EQ(mkeycheck(), c.val) << c.key;
        EXPECT_EQ(kbdval, c.val);
        EXPECT_EQ(kbdvalin, c.in);
        EXPECT_EQ(kbdvalup, c.up);
    }
    // An extended key: 0, then its scan code.
    fe.key(kKeyPgDn);
    EXPECT_EQ(mkeycheck(), 0);
    EXPECT_EQ(mkeycheck(), 0x51);
}

TEST_F(AdjustKeys, StepperChangesTheValueWithinZeroAndMax) {
    struct Case {
        const char* what;
        int start, max;
        std::vector<uint16_t> keys;
        int want;
    };
    const auto ch = [](char c) { return platform::key_for_char(static_cast<unsigned char>(c)); };
    const std::vector<Case> cases = {
        {"Right", 5, 200, {kKeyRight}, 6},
        {"Left", 5, 200, {kKeyLeft}, 4},
        {"Right at max", 200, 200, {kKeyRight}, 200},
        {"Left at 0", 0, 200, {kKeyLeft}, 0},
        {"PgUp", 5, 200, {kKeyPgUp}, 15},
        {"PgUp 3 below max", 197, 200, {kKeyPgUp}, 200},
        {"PgDn", 50, 200, {kKeyPgDn}, 40},
        {"PgDn from 7", 7, 200, {kKeyPgDn}, 0},
        {"Home", 50, 200, {kKeyHome}, 0},
        {"End", 50, 200, {kKeyEnd}, 200},
        {"Right on a value above max clamps", 250, 200, {kKeyRight}, 200},
        {"letters m k i q", 50, 200, {ch('m'), ch('m'), ch('k'), ch('i'), ch('q'), ch('q')}, 41},
        {"capitals M K", 50, 200, {ch('M'), ch('M'), ch('K')}, 51},
        {"g is Home", 50, 200, {ch('g')}, 0},
        {"O is End", 50, 200, {ch('O')}, 200},
        {"other keys change nothing", 50, 200, {ch('x'), ch('5'), platform::kKeyTab, platform::key_f(3)}, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        barno = 0;
        adjport[0] = 0;
        adjno = 2;
        FDATA.ADJ_Data[2][2] = static_cast<uint8_t>(c.max);
        adjdat[2] = c.start;
        for (uint16_t k : c.keys) fe.key(k);
        while (fe.keys_left() > 0 || kbhit()) data2keycheck();
        EXPECT_EQ(adjdat[2], c.want);
        EXPECT_EQ(adjport[0], 0);
    }
}

TEST_F(AdjustKeys, StepperMovesTheSelectionAndWrapsIt) {
    struct Case {
        const char* what;
        int screen, start;
        uint16_t key;
        int want;
    };
    const auto ch = [](char c) { return platform::key_for_char(static_cast<unsigned char>(c)); };
    const Case cases[] = {
        {"Up", 0, 3, kKeyUp, 2},
        {"Up on the top item", 0, 0, kKeyUp, 5},
        {"Down", 4, 1, kKeyDown, 2},
        {"Down on the last item", 0, 5, kKeyDown, 0},
        {"Down on Hsize PWM selects TILT", 2, 2, kKeyDown, 0},
        {"Up on CONTRAST selects ABL", 5, 0, kKeyUp, 2},
        {"h is Up", 3, 0, ch('h'), 3},
        {"P is Down", 3, 3, ch('P'), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        barno = c.screen;
        adjport[c.screen] = c.start;
        adjportold[c.screen] = -7;
        adjno = 0;
        adjdat[0] = 9;
        FDATA.ADJ_Data[2][0] = 100;
        fe.key(c.key);
        while (fe.keys_left() > 0 || kbhit()) data2keycheck();
        EXPECT_EQ(adjport[c.screen], c.want);
        EXPECT_EQ(adjportold[c.screen], c.start);
        EXPECT_EQ(adjdat[0], 9);
    }
}

TEST_F(AdjustKeys, PagingKeysRedrawTheSelectedItemLeftAndRightDoNot) {
    barno = 1;
    adjport[1] = 2;  // item 8 on bar row 13
    adjno = 8;
    FDATA.ADJ_Data[2][8] = 100;
    adjdat[8] = 40;
    fe.keys({kKeyRight});
    data2keycheck();
    data2keycheck();
    EXPECT_EQ(adjdat[8], 41);
    EXPECT_EQ(screen_text(37, 12, 3), "   ");

    fe.keys({kKeyPgUp});
    data2keycheck();
    data2keycheck();
    EXPECT_EQ(adjdat[8], 51);
    EXPECT_EQ(screen_text(37, 12, 3), " 51");
    EXPECT_EQ(screen_attr(37, 12), 0x1F);
    EXPECT_EQ(screen_text(52, 11, 12), " TOP CORNER ");
}

// Counts of light, medium and dark shade cells in the 30 cells of a bar.
struct Shades {
    int light, medium, dark;
    bool operator==(const Shades&) const = default;
};

Shades bar_at(int col0, int row0) {
    Shades s{0, 0, 0};
    for (int i = 0; i < 30; ++i) {
        const uint8_t c = platform::cell_char(col0 + i, row0);
        if (c == 176) ++s.light;
        else if (c == 177) ++s.medium;
        else if (c == 178) ++s.dark;
    }
    return s;
}

TEST_F(AdjustKeys, BarShowsEighthsOfTheMaximum) {
    struct Case {
        int max, value;
        Shades want;
        const char* shown;
    };
    const Case cases[] = {
        {200, 200, {30, 0, 0}, "200"},
        {200, 0, {0, 0, 30}, "  0"},
        {100, 50, {15, 0, 15}, " 50"},
        {255, 1, {0, 0, 30}, "  1"},
        {255, 2, {0, 1, 29}, "  2"},
        {7, 1, {4, 1, 25}, "  1"},    // e = 34
        {255, 254, {29, 1, 0}, "254"},  // e = 239: 16-bit product 60960
        {0, 5, {0, 0, 30}, "  5"},    // no maximum: an empty bar
        {100, 150, {30, 0, 0}, "150"},  // above the maximum: a full bar
        {1, 255, {30, 0, 0}, "255"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "max " << c.max << " value " << c.value);
        platform::textmem_reset();
        FDATA.ADJ_Data[2][13] = static_cast<uint8_t>(c.max);
        adjdat[13] = c.value;
        badisp(13, 38, 11, 43, 0x17);
        // The bar fills exactly columns 43 to 72, nothing beyond.
        EXPECT_EQ(bar_at(42, 10), c.want);
        EXPECT_EQ(platform::cell_char(72, 10), ' ');
        EXPECT_EQ(screen_attr(42, 10), 0x17);
        EXPECT_EQ(screen_attr(71, 10), 0x17);
        EXPECT_EQ(screen_text(37, 10, 3), c.shown);
        EXPECT_EQ(screen_attr(39, 10), 0x17);
        EXPECT_EQ(screen_text(52, 9, 12), " BRIGHTNESS ");
        EXPECT_EQ(screen_attr(52, 9), 0x30);
    }
    // The second name draws the same, selected or not; the title stays black on cyan.
    bamove(13, 38, 11, 43, 0x1F);
    EXPECT_EQ(screen_attr(42, 10), 0x1F);
    EXPECT_EQ(screen_attr(52, 9), 0x30);
}

}  // namespace
