#include "screen/screen.h"

#include <cstdio>
#include <string>
#include <vector>

#include "console/conio.h"
#include "process/exit.h"
#include "console/textmem.h"
#include "support/harness.h"

using namespace testing_support;

namespace {

class ScreenTest : public AppTest {};

// Writes text at 0-based cell (col, row) in the attribute, straight into text memory.
void poke(int col, int row, const std::string& text, uint8_t attr) {
    for (size_t i = 0; i < text.size(); ++i) {
        platform::cell_char(col + static_cast<int>(i), row) = static_cast<uint8_t>(text[i]);
        platform::cell_attr(col + static_cast<int>(i), row) = attr;
    }
}


TEST_F(ScreenTest, SetSegmentAcceptsOnlyEightyColumnTextModes) {
    struct Case {
        int mode;
        bool accepted;
    };
    for (const Case c : {Case{2, true}, Case{3, true}, Case{7, true}, Case{1, false},
                         Case{0, false}, Case{4, false}, Case{19, false}}) {
        SCOPED_TRACE(c.mode);
        fe.mode = c.mode;
        video_seg = nullptr;
        const auto before = testing_support::screen_bytes();
        testing::internal::CaptureStdout();
        int code = -1;
        try {
            SetSegment();
        } catch (const platform::ProgramExit& e) {
            code = e.code;
        }
        const std::string out = testing::internal::GetCapturedStdout();
        if (c.accepted) {
            EXPECT_EQ(code, -1);
            EXPECT_EQ(video_seg, platform::text_bytes());
            EXPECT_EQ(out, "");
        } else {
            EXPECT_EQ(code, 1);
            EXPECT_EQ(out, "\n\tVideo must be in 80 column text mode.\n");
            EXPECT_EQ(testing_support::screen_bytes(), before);
        }
    }
}

TEST_F(ScreenTest, ClsFillsEveryCellWithBlankOnLightGreyOnBlack) {
    poke(0, 0, "abc", 0x4F);
    poke(77, 24, "xyz", 0x1E);
    Cls();
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c) {
            ASSERT_EQ(platform::cell_char(c, r), ' ') << c << "," << r;
            ASSERT_EQ(platform::cell_attr(c, r), 0x07) << c << "," << r;
        }
}

TEST_F(ScreenTest, WritingStartsAtTheCellGotoXYNames) {
    GotoXY(10, 4);
    cputs("ab");
    EXPECT_EQ(screen_text(10, 4, 2), "ab");
    EXPECT_EQ(wherex(), 13);  // 1-based: column 11 and 12 written
    EXPECT_EQ(wherey(), 5);
}

TEST_F(ScreenTest, BoxDrawsADoubleFrameAndBlanksItsInside) {
    poke(40, 10, "inside", 0x07);
    poke(31, 5, "L", 0x07);
    box(15, 11, 32, 5, 76, 20);
    EXPECT_EQ(platform::cell_char(32, 5), 0xC9);
    EXPECT_EQ(platform::cell_char(76, 5), 0xBB);
    EXPECT_EQ(platform::cell_char(32, 20), 0xC8);
    EXPECT_EQ(platform::cell_char(76, 20), 0xBC);
    for (int c = 33; c <= 75; ++c) {
        EXPECT_EQ(platform::cell_char(c, 5), 0xCD);
        EXPECT_EQ(platform::cell_char(c, 20), 0xCD);
    }
    for (int r = 6; r <= 19; ++r) {
        EXPECT_EQ(platform::cell_char(32, r), 0xBA);
        EXPECT_EQ(platform::cell_char(76, r), 0xBA);
        for (int c = 33; c <= 75; ++c) ASSERT_EQ(platform::cell_char(c, r), ' ');
    }
    for (int r = 5; r <= 20; ++r)
        for (int c = 32; c <= 76; ++c) ASSERT_EQ(platform::cell_attr(c, r), 0x3F);
    // Nothing outside the frame; the box's colours stay current.
    EXPECT_EQ(platform::cell_char(31, 5), 'L');
    EXPECT_EQ(platform::cell_attr(77, 5), 0x07);
    EXPECT_EQ(platform::cell_attr(32, 21), 0x07);
    text_info ti;
    gettextinfo(&ti);
    EXPECT_EQ(ti.attribute, 0x3F);
}

TEST_F(ScreenTest, ChangeAttrTakesBackgroundAndBlinkKeepsForegroundAndText) {
    struct Case {
        uint8_t old_attr, attr, expected;
    };
    for (const Case c : {Case{0x1F, 0x20, 0x2F}, Case{0x1F, 0x40, 0x4F}, Case{0x9E, 0x70, 0x7E},
                         Case{0x1F, 0xC0, 0xCF}, Case{0x1F, 0x2A, 0x2F}}) {
        SCOPED_TRACE(c.attr);
        poke(4, 2, "abcd", c.old_attr);
        change_attr(5, 3, 3, c.attr);
        EXPECT_EQ(screen_text(4, 2, 4), "abcd");
        for (int i = 0; i < 3; ++i) EXPECT_EQ(screen_attr(4 + i, 2), c.expected);
        EXPECT_EQ(screen_attr(7, 2), c.old_attr);
    }
}

TEST_F(ScreenTest, ChangeAttrRunsOnInTextMemoryOrderAndStopsAtItsEnd) {
    // A run goes on into the next row like the text memory does, and ends with it.
    poke(79, 3, "a", 0x1F);
    poke(0, 4, "b", 0x1F);
    change_attr(80, 4, 2, 0x40);
    EXPECT_EQ(screen_attr(79, 3), 0x4F);
    EXPECT_EQ(screen_attr(0, 4), 0x4F);
    EXPECT_EQ(screen_attr(1, 4), 0x07);
    poke(78, 24, "ab", 0x1F);
    change_attr(79, 25, 10, 0x40);
    EXPECT_EQ(screen_attr(78, 24), 0x4F);
    EXPECT_EQ(screen_attr(79, 24), 0x4F);
}

TEST_F(ScreenTest, ReadScrnReadsTheDecimalNumberShownInTheCells) {
    struct Case {
        std::string cells;
        int16_t value;
    };
    for (const Case& c : {Case{"  12", 12}, Case{"-5 ", -5}, Case{"   ", 0}, Case{"12ab", 12},
                          Case{"ab12", 0}, Case{"+7", 7}, Case{"70000", 4464},
                          Case{"   123456789012345", 722}}) {
        SCOPED_TRACE(c.cells);
        poke(0, 7, std::string(20, '9'), 0x07);  // what lies past the field must not count
        poke(0, 7, c.cells, 0x07);
        const int width = static_cast<int>(c.cells.size());
        // At most 13 cells are read, whatever the width asked for.
        EXPECT_EQ(read_scrn(1, 8, width), c.value);
    }
}

TEST_F(ScreenTest, FreadScrnReadsAPlainDecimalRealNumber) {
    struct Case {
        std::string cells;
        float value;
    };
    for (const Case& c : {Case{"  1.5", 1.5f}, Case{"-0.25", -0.25f}, Case{"12.75x", 12.75f},
                          Case{"  .5", 0.5f}, Case{"   ", 0.0f}, Case{"abc", 0.0f},
                          Case{" inf", 0.0f}, Case{"nan", 0.0f}, Case{"0x10", 0.0f},
                          Case{"1e2", 100.0f}}) {
        SCOPED_TRACE(c.cells);
        poke(0, 3, std::string(13, ' '), 0x07);
        poke(0, 3, c.cells, 0x07);
        EXPECT_FLOAT_EQ(fread_scrn(1, 4, static_cast<int>(c.cells.size())), c.value);
    }
}

TEST_F(ScreenTest, MessageShowsTheNoteForOneSecondThenPutsTheScreenBack) {
    // A copy of the screen at every pause.
    std::vector<std::vector<uint8_t>> shots;
    testing_support::PauseWatchClock sclock;
    sclock.on_pause = [&](int64_t) { shots.push_back(testing_support::screen_bytes()); };
    platform::set_clock(&sclock);
    for (int r = 8; r < 14; ++r) poke(15, r, std::string(30, static_cast<char>('a' + r)), 0x1E);
    window(5, 5, 60, 20);
    const auto before = testing_support::screen_bytes();
    message(20, 10, " Can't Save File ");
    platform::set_clock(&clk);

    EXPECT_EQ(sclock.now_ns(), 1000 * 1000000LL);
    EXPECT_EQ(testing_support::screen_bytes(), before);
    expect_window(5, 5, 60, 20);

    ASSERT_FALSE(shots.empty());
    const auto& shown = shots.front();
    auto ch = [&](int col, int row) { return shown[160 * row + 2 * col]; };
    auto at = [&](int col, int row) { return shown[160 * row + 2 * col + 1]; };
    const std::string text = " Can't Save File ";
    for (size_t i = 0; i < text.size(); ++i) {
        EXPECT_EQ(ch(20 + static_cast<int>(i), 10), static_cast<uint8_t>(text[i]));
        EXPECT_EQ(at(20 + static_cast<int>(i), 10), 0x4F);
    }
    // The border of the saved rectangle is not drawn on.
    EXPECT_EQ(at(19, 10), 0x1E);
    EXPECT_EQ(at(20 + static_cast<int>(text.size()), 10), 0x1E);
    EXPECT_EQ(at(20, 9), 0x1E);
    EXPECT_EQ(at(20, 11), 0x1E);
}

TEST_F(ScreenTest, Message2StaysUntilAKeyAndTakesBothCodesOfAnExtendedKey) {
    poke(9, 10, std::string(20, '.'), 0x71);
    const auto before = testing_support::screen_bytes();
    std::vector<uint8_t> shown;
    fe.on_wait = [&] { shown = testing_support::screen_bytes(); };
    fe.keys({platform::kKeyF1, 'x'});
    message2(10, 10, " Note ");
    EXPECT_EQ(testing_support::screen_bytes(), before);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown[160 * 10 + 2 * 10], ' ');
    EXPECT_EQ(shown[160 * 10 + 2 * 11], 'N');
    EXPECT_EQ(shown[160 * 10 + 2 * 11 + 1], 0x4F);
    EXPECT_EQ(platform::now_ms(), 0);
    // The F1 key's scan code was taken with it; the next key is the x.
    EXPECT_EQ(getch(), 'x');
}

TEST_F(ScreenTest, TextBoxAndHlineDrawSingleLinesRelativeToTheWindow) {
    textattr(0x1E);
    Text_Box(27, 10, 42, 13);
    Text_Hline(27, 11, 41);
    EXPECT_EQ(screen_text(26, 9, 16),
              "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF");
    EXPECT_EQ(screen_text(26, 10, 16),
              "\xC3\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xB4");
    EXPECT_EQ(platform::cell_char(26, 11), 0xB3);
    EXPECT_EQ(platform::cell_char(41, 11), 0xB3);
    EXPECT_EQ(platform::cell_char(27, 11), ' ');
    EXPECT_EQ(screen_text(26, 12, 16),
              "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9");
    EXPECT_EQ(screen_attr(26, 9), 0x1E);
    EXPECT_EQ(screen_attr(42, 10), 0x07);  // nothing past the divider's right end

    // In a window, positions count from its corner.
    window(11, 3, 40, 12);
    Text_Hline(1, 1, 3);
    EXPECT_EQ(screen_text(10, 2, 4), "\xC3\xC4\xC4\xB4");
}

TEST_F(ScreenTest, ClearAreaBlanksOnLightGreyKeepsTextColourAndFreesTheWindow) {
    poke(0, 5, std::string(80, 'x'), 0x4F);
    textattr(0x1E);
    window(20, 3, 30, 8);
    clear_area(2, 6, 5, 7);
    EXPECT_EQ(screen_text(0, 5, 6), "x    x");
    EXPECT_EQ(screen_attr(1, 5), 0x7E);
    EXPECT_EQ(screen_attr(4, 6), 0x7E);
    EXPECT_EQ(screen_attr(5, 5), 0x4F);
    expect_window(1, 1, 80, 25);
}

}  // namespace
