// The default geometry editor: pages of 8 modes, the cursor kept between runs.
#include <gtest/gtest.h>

#include <vector>

#include "editors/editor_test.h"
#include "editors/editors.h"

namespace editor_test {
namespace {

// Drives the geometry editor with scripted keys and checks the screen, the record and the saved
// file. The fixture gives each cell the value 10 * mode + column, both counted from 0, so a number
// read from the screen tells which cell it came from. Keys are queued, and at_wait checks
// registered, before default_info() runs, since the call consumes the whole script before it
// returns. Wait 1 comes before the first key, so wait n + 1 shows the screen after n keys.
class DefaultInfoTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        for (int m = 0; m < 30; ++m)
            for (int c = 0; c < 6; ++c) FDATA.Cal_Mnt[m][c] = static_cast<int16_t>(10 * m + c);
    }
};

struct PageCase {
    std::vector<uint16_t> keys;
    // Both count from 0, as in Cal_Mnt, while the screen numbers modes from 1.
    int mode, col;
};

class DefaultWalkTest : public DefaultInfoTest, public ::testing::WithParamInterface<PageCase> {};

TEST_P(DefaultWalkTest, EditLandsOnTheCursorsMode) {
    for (uint16_t k : GetParam().keys) fe.key(k);
    fe.key(kKeyEnter);
    fe.type("-7");
    fe.keys({kKeyEnter, kKeyF10});
    // Copied before the run, so the comparison of the whole record also catches a write to any
    // other cell.
    SFD expect = FDATA;
    expect.Cal_Mnt[GetParam().mode][GetParam().col] = -7;
    EXPECT_EQ(default_info(), 1);
    EXPECT_EQ(std::memcmp(&FDATA, &expect, sizeof expect), 0);
    EXPECT_EQ(read_file("TEST.SFD"), record_bytes());
}

// Up stops at the first mode and Down at the last (40 presses end on 29), while columns wrap: Left
// from 0 gives 5. Eight Downs cross to the second page, and Up from there returns to mode 7.
INSTANTIATE_TEST_SUITE_P(Keys, DefaultWalkTest,
                         ::testing::Values(PageCase{{kKeyUp}, 0, 0}, PageCase{{kKeyLeft}, 0, 5},
                                           PageCase{repeat(kKeyRight, 6), 0, 0},
                                           PageCase{repeat(kKeyDown, 8), 8, 0},
                                           PageCase{repeat(kKeyDown, 8, {kKeyUp}), 7, 0},
                                           PageCase{repeat(kKeyDown, 40), 29, 0}));

TEST_F(DefaultInfoTest, PagesShowTheirModesAndTheLastHasTwoBlankRows) {
    at_wait(1, [&] {
        EXPECT_EQ(text_at(5, 2, 15), " Default Value ");
        EXPECT_EQ(text_at(7, 5, 6), " MODE ");
        EXPECT_EQ(text_at(67, 5, 5), " T/Z ");
        EXPECT_EQ(text_at(7, 7, 7), "MODE 1 ");
        EXPECT_EQ(text_at(19, 7, 3), "  0");
        EXPECT_EQ(attr_at(19, 7), 0x20);   // the cursor cell, black on green
        EXPECT_EQ(attr_at(29, 7), 0x70);
        EXPECT_EQ(text_at(12, 24, 47), "Quit:ESC                        Save & Quit:F10");
        EXPECT_EQ(attr_at(5, 4), 0x0F);
    });
    at_wait(9, [&] {
        EXPECT_EQ(text_at(7, 7, 7), "MODE 9 ");
        EXPECT_EQ(text_at(69, 21, 3), "155");  // mode 16, T/Z
        EXPECT_EQ(attr_at(19, 7), 0x20);
    });
    // The 30th Down changes nothing: 29 already reach the last mode, on row 5 of its page, drawn
    // at y = 7 + 2 * 5 = 17.
    at_wait(31, [&] {
        EXPECT_EQ(text_at(7, 7, 7), "MODE 25");
        EXPECT_EQ(text_at(7, 17, 7), "MODE 30");
        EXPECT_EQ(text_at(7, 19, 7), "       ");
        EXPECT_EQ(text_at(19, 21, 3), "   ");
        EXPECT_EQ(attr_at(19, 21), 0x0F);
        EXPECT_EQ(attr_at(19, 17), 0x20);
    });
    for (int i = 0; i < 30; ++i) fe.key(kKeyDown);
    fe.key(kKeyEsc);
    fe.type("y");
    default_info();
}

TEST_F(DefaultInfoTest, EscInACellShowsThatModesValue) {
    // On the third page: mode 17's H_SIZE.
    for (int i = 0; i < 16; ++i) fe.key(kKeyDown);
    fe.keys({kKeyRight, kKeyEnter});
    fe.type("99");
    fe.key(kKeyEsc);
    // 16 + 2 + 2 + 1 = 21 keys come before this wait; the cell is back to 10 * 16 + 1.
    at_wait(22, [&] { EXPECT_EQ(text_at(29, 7, 3), "161"); });
    fe.key(kKeyF10);
    const std::vector<uint8_t> before = record_bytes();
    default_info();
    EXPECT_EQ(record_bytes(), before);
}

TEST_F(DefaultInfoTest, CursorRowAndColumnComeBackOnTheFirstPage) {
    // Leave on row 5 of the last page (mode 30), column V_POSI.
    for (int i = 0; i < 29; ++i) fe.key(kKeyDown);
    fe.keys({kKeyRight, kKeyRight, kKeyEsc});
    fe.type("y");
    default_info();
    EXPECT_EQ(HWORK, 2);
    // The row within the page, not the mode: 29 - 3 * 8 = 5.
    EXPECT_EQ(VWORK, 5);

    // No arrow key first, so the edit lands where the second run opens.
    fe.key(kKeyEnter);
    fe.type("42");
    fe.keys({kKeyEnter, kKeyF10});
    default_info();
    EXPECT_EQ(FDATA.Cal_Mnt[5][2], 42);   // mode 6
}

TEST_F(DefaultInfoTest, ScreenUnderTheEditorComesBackWhole) {
    for (int i = 0; i < kTextBytes; ++i) text_bytes()[i] = static_cast<uint8_t>(i * 11 + 5);
    const std::vector<uint8_t> screen(text_bytes(), text_bytes() + kTextBytes);
    fe.key(kKeyEsc);
    // Declines to quit, so a second Esc is needed to leave.
    fe.type("n");
    fe.key(kKeyEsc);
    fe.type("y");
    default_info();
    EXPECT_EQ(std::vector<uint8_t>(text_bytes(), text_bytes() + kTextBytes), screen);
}

}  // namespace
}  // namespace editor_test
