// The timing-mode table editor: scrolling window, field kinds, mode counters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editors/editor_test.h"
#include "editors/editors.h"

namespace editor_test {
namespace {

// Modes with distinct addresses and frequencies; none working unless a test says so.
void fill_modes() {
    for (int m = 0; m < 30; ++m) {
        Mode_Save& d = FDATA.MData[m];
        d.Address[0] = static_cast<uint8_t>(m);
        d.Address[1] = static_cast<uint8_t>(0x80 + m);
        d.Frequency[0] = 31.5f + static_cast<float>(m);
        d.Frequency[1] = 60.0f + static_cast<float>(m);
        d.Polarity = 0;
        d.Fac_Usr = 1;
        d.Work = 0;
    }
}

class ModeInfoTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        fill_modes();
    }
};

struct ScrollCase {
    std::vector<uint16_t> keys;
    int mode;           // the mode the cursor ends on (0-based)
    std::string top;    // the label in the window's top row
};

class ModeScrollTest : public ModeInfoTest, public ::testing::WithParamInterface<ScrollCase> {};

TEST_P(ModeScrollTest, WindowFollowsTheCursorOneModeAtATime) {
    const ScrollCase& c = GetParam();
    for (uint16_t k : c.keys) fe.key(k);
    // Step the polarity of the mode under the cursor to find it afterwards.
    fe.keys({kKeyLeft, kKeyLeft, kKeyLeft, kKeyEnter});
    at_wait(static_cast<int>(c.keys.size()) + 5, [&] {
        EXPECT_EQ(text_at(7, 11, 6), c.top);
        const int row = c.mode - (std::stoi(c.top.substr(4)) - 1);
        EXPECT_EQ(attr_at(51, 11 + row) & 0xF0, 0x20) << screen_dump();
    });
    fe.key(kKeyF10);
    EXPECT_EQ(mode_info(), 1);
    for (int m = 0; m < 30; ++m) EXPECT_EQ(FDATA.MData[m].Polarity, m == c.mode ? 1 : 0) << m;
}

INSTANTIATE_TEST_SUITE_P(Keys, ModeScrollTest,
                         ::testing::Values(ScrollCase{{kKeyUp}, 0, "MODE 1"},
                                           ScrollCase{repeat(kKeyDown, 9), 9, "MODE 1"},
                                           ScrollCase{repeat(kKeyDown, 10), 10, "MODE 2"},
                                           ScrollCase{repeat(kKeyDown, 10, repeat(kKeyUp, 9)), 1, "MODE 2"},
                                           ScrollCase{repeat(kKeyDown, 10, repeat(kKeyUp, 10)), 0, "MODE 1"},
                                           ScrollCase{repeat(kKeyDown, 29), 29, "MODE21"},
                                           ScrollCase{repeat(kKeyDown, 35), 29, "MODE21"}));

struct FreqCase {
    float value;
    const char* shown;
};

class FrequencyTextTest : public EditorTest, public ::testing::WithParamInterface<FreqCase> {};

TEST_P(FrequencyTextTest, ShownInSixPlacesOrAsZerosFromTheBoundOn) {
    Mode_Save modes[30] = {};
    modes[0].Frequency[0] = GetParam().value;
    modes[0].Frequency[1] = -123.45f;  // a longer text before, to be covered
    mode_list_sc(5, 8, 0, 30, 10, modes);
    modes[0].Frequency[1] = GetParam().value;
    mode_list_sc(5, 8, 0, 30, 10, modes);
    EXPECT_EQ(text_at(33, 11, 7), GetParam().shown);
    EXPECT_EQ(text_at(42, 11, 7), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Values, FrequencyTextTest,
                         ::testing::Values(FreqCase{31.47f, " 31.47 "}, FreqCase{999.99f, "999.99 "},
                                           FreqCase{999.995f, "00000  "}, FreqCase{1000.0f, "00000  "},
                                           FreqCase{-999.99f, "-999.99"}, FreqCase{-1000.0f, "00000  "}));

TEST_F(EditorTest, ModeWindowShowsEveryFieldKind) {
    Mode_Save modes[30] = {};
    modes[1] = Mode_Save{{0xAB, 0x0C}, {31.47f, 70.0f}, 1, 0, 1};
    mode_list_sc(5, 8, 1, 30, 10, modes);
    EXPECT_EQ(text_at(6, 9, 7), " Mode  ");
    EXPECT_EQ(text_at(68, 9, 6), " WORK ");
    EXPECT_EQ(text_at(7, 11, 6), "MODE 2");
    EXPECT_EQ(text_at(17, 11, 2), "AB");
    EXPECT_EQ(text_at(26, 11, 2), "0C");
    EXPECT_EQ(text_at(33, 11, 6), " 31.47");
    EXPECT_EQ(text_at(42, 11, 6), " 70.00");
    EXPECT_EQ(text_at(51, 11, 5), "P , N");
    EXPECT_EQ(text_at(60, 11, 3), "USR");
    EXPECT_EQ(text_at(69, 11, 3), "YES");
    EXPECT_EQ(attr_at(7, 11), 0x1E);
    EXPECT_EQ(attr_at(17, 11), 0x1F);
    EXPECT_EQ(text_at(7, 20, 6), "MODE11");
}

TEST_F(ModeInfoTest, PolarityStepsModuloFour) {
    FDATA.MData[0].Polarity = 3;
    FDATA.MData[1].Polarity = 5;
    at_wait(1, [&] {
        EXPECT_EQ(text_at(51, 11, 5), "P , P");
        EXPECT_EQ(text_at(51, 12, 5), "P , P");
    });
    fe.keys({kKeyLeft, kKeyLeft, kKeyLeft, kKeyEnter, kKeyDown, kKeyEnter});
    at_wait(7, [&] {
        EXPECT_EQ(text_at(51, 11, 5), "N , N");
        EXPECT_EQ(text_at(51, 12, 5), "N , P");
    });
    fe.key(kKeyF10);
    mode_info();
    EXPECT_EQ(FDATA.MData[0].Polarity, 0);
    EXPECT_EQ(FDATA.MData[1].Polarity, 2);
}

TEST_F(ModeInfoTest, AddressAndFrequencyEditsChangeOnlyTheirField) {
    fe.key(kKeyEnter);
    type_cell("5A");
    fe.keys({kKeyRight, kKeyEnter});
    type_cell("6B");
    fe.keys({kKeyRight, kKeyEnter});
    fe.type("45.5");
    fe.key(kKeyEnter);
    fe.keys({kKeyRight, kKeyEnter});
    fe.type("7");
    fe.key(kKeyEsc);  // the V FREQ edit dropped
    at_wait(21, [&] {
        EXPECT_EQ(text_at(17, 11, 2), "5A");
        EXPECT_EQ(text_at(26, 11, 2), "6B");
        EXPECT_EQ(text_at(33, 11, 6), " 45.50");
        EXPECT_EQ(text_at(42, 11, 6), " 60.00");
        EXPECT_EQ(attr_at(42, 11) & 0xF0, 0x20);
    });
    fe.key(kKeyF10);
    SFD expect = FDATA;
    expect.MData[0].Address[0] = 0x5A;
    expect.MData[0].Address[1] = 0x6B;
    expect.MData[0].Frequency[0] = 45.5f;
    mode_info();
    EXPECT_EQ(std::memcmp(&FDATA, &expect, sizeof expect), 0);
    EXPECT_EQ(fe.bells, 2u);  // the address cells only
}

TEST_F(ModeInfoTest, FacUsrOfAModeThatDoesNotWorkStays) {
    fe.keys({kKeyLeft, kKeyLeft, kKeyEnter});
    at_wait(4, [&] { EXPECT_EQ(text_at(60, 11, 3), "FAC"); });
    fe.key(kKeyF10);
    const std::vector<uint8_t> before = record_bytes();
    mode_info();
    EXPECT_EQ(record_bytes(), before);
}

// A table of working modes, a change that goes beyond a limit, and its refusal.
struct LimitCase {
    int fac, usr;       // working factory modes first, then working user modes
    int extra;          // one more mode: 1 working factory, 0 working user, -1 not working
    int field_lefts;    // Left presses from ADDR_H to the refused field (2 F / U, 1 WORK)
    const char* note;
};

class ModeLimitTest : public ModeInfoTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(ModeLimitTest, RefusedWithItsOwnMessageAndCountersKept) {
    const LimitCase& c = GetParam();
    // What each one-second message box shows while it stands (0-based row 15 from
    // column 10, where the editors' refusals appear).
    std::vector<std::string> notes;
    testing_support::PauseWatchClock mc;
    mc.on_pause = [&](int64_t ms) {
        if (ms == 1000) notes.push_back(screen_text(10, 15, 40));
    };
    set_clock(&mc);
    const int target = c.fac + c.usr;
    for (int m = 0; m < target; ++m) {
        FDATA.MData[m].Work = 1;
        FDATA.MData[m].Fac_Usr = m < c.fac ? 1 : 0;
    }
    FDATA.MData[target].Work = c.extra >= 0 ? 1 : 0;
    FDATA.MData[target].Fac_Usr = c.extra == 0 ? 0 : 1;
    const SFD before = FDATA;

    auto to_target = [&] {
        for (int i = 0; i < target; ++i) fe.key(kKeyDown);
        for (int i = 0; i < c.field_lefts; ++i) fe.key(kKeyLeft);
    };
    to_target();
    fe.key(kKeyEnter);   // refused
    // Switching a working mode of the same kind off is never refused, and makes room.
    for (int i = 0; i < target; ++i) fe.key(kKeyUp);
    for (int i = 0; i < c.field_lefts; ++i) fe.key(kKeyRight);
    fe.keys({kKeyLeft, kKeyEnter});
    for (int i = 0; i < target; ++i) fe.key(kKeyDown);
    for (int i = 1; i < c.field_lefts; ++i) fe.key(kKeyLeft);
    fe.key(kKeyEnter);   // now allowed
    fe.key(kKeyF10);
    mode_info();

    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].substr(0, std::strlen(c.note)), c.note);
    SFD expect = before;
    // The mode switched off is the first of the kind the refused change would add to.
    expect.MData[0].Work = 0;
    if (c.field_lefts == 1) expect.MData[target].Work = 1;
    else expect.MData[target].Fac_Usr = static_cast<int8_t>(before.MData[target].Fac_Usr ? 0 : 1);
    EXPECT_EQ(std::memcmp(&FDATA, &expect, sizeof expect), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Limits, ModeLimitTest,
    ::testing::Values(LimitCase{15, 0, 0, 2, " Can't exceed Factory Mode 15 "},
                      LimitCase{0, 23, 1, 2, " Can't exceed User Mode 23 "},
                      LimitCase{10, 7, -1, 1, " Can't exceed 17 mode working "}));

}  // namespace
}  // namespace editor_test
