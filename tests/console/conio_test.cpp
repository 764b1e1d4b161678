/*
 * Exercises the text-window, keyboard and delay calls and checks their effect in text memory and
 * on the fixture's front end. The calls count columns and rows from 1, while screen_text,
 * screen_attr and the cell accessors count from 0, so positions in the checks are one lower. Keys
 * are queued through fe before they are read, and fe also counts bells and repaints.
 */
#include <cstring>

#include "console/conio.h"
#include "console/keyboard.h"
#include "console/textmem.h"
#include "support/harness.h"

using namespace testing_support;

class ConioTest : public AppTest {};

TEST_F(ConioTest, WritingWrapsAtTheWindowEdgeAndScrollsAtItsBottom) {
    // Four columns by two rows: the ten letters fill both rows with eight, and "i" forces the
    // scroll.
    window(3, 2, 6, 3);
    textattr(0x1F);
    cputs("abcdefghij");
    // Row 2: "abcd" is scrolled away; row 2 now holds "efgh", row 3 "ij".
    EXPECT_EQ(screen_text(2, 1, 4), "efgh");
    EXPECT_EQ(screen_text(2, 2, 4), "ij  ");
    EXPECT_EQ(screen_attr(2, 2), 0x1F);
    // The cursor is relative to the window: column 3 here is screen column 5.
    EXPECT_EQ(wherex(), 3);
    EXPECT_EQ(wherey(), 2);
}

TEST_F(ConioTest, BellIsRungNotShown) {
    gotoxy(1, 1);
    cputs("a\ab");
    EXPECT_EQ(screen_text(0, 0, 2), "ab");
    EXPECT_EQ(fe.bells, 1u);
}

TEST_F(ConioTest, TextcolorKeepsBackgroundTextbackgroundTakesThreeBits) {
    textattr(0x4F);
    textcolor(14);
    // Changing the current attribute must not recolour cells already on screen.
    EXPECT_EQ(platform::cell_attr(0, 0), 0x07);
    text_info ti;
    gettextinfo(&ti);
    EXPECT_EQ(ti.attribute, 0x4E);
    // 11 & 7 is 3, so 0x4E becomes 0x3E and the blink bit stays clear.
    textbackground(11);
    gettextinfo(&ti);
    EXPECT_EQ(ti.attribute, 0x3E);
    // Bit 7 is blink and passes through: 0x30 | 0x8F is 0xBF.
    textcolor(0x8F);
    gettextinfo(&ti);
    EXPECT_EQ(ti.attribute, 0xBF);
}

TEST_F(ConioTest, StandardOutputKeepsTheAttributesOnScreen) {
    window(1, 1, 80, 25);
    textattr(0x1F);
    clrscr();
    textattr(0x4E);
    gotoxy(10, 5);
    // Only characters are written, so the cells keep the 0x1F from clrscr, not the current 0x4E.
    stdout_printf("%03d  :", 120);
    EXPECT_EQ(screen_text(9, 4, 6), "120  :");
    EXPECT_EQ(screen_attr(9, 4), 0x1F);
}

TEST_F(ConioTest, GettextPuttextRoundTripOnAbsoluteRectangles) {
    window(10, 10, 20, 20);  // the window does not matter
    uint8_t buf[2 * 3 * 2];
    platform::cell_char(4, 1) = 'X';
    platform::cell_attr(4, 1) = 0x5A;
    ASSERT_EQ(gettext(5, 2, 7, 3, buf), 1);
    EXPECT_EQ(buf[0], 'X');
    EXPECT_EQ(buf[1], 0x5A);
    std::memset(buf, 0, 2);
    buf[0] = 'Y';
    ASSERT_EQ(puttext(5, 2, 7, 3, buf), 1);
    EXPECT_EQ(platform::cell_char(4, 1), 'Y');
    // Column 0 lies off the 1-based screen, so the call reports failure.
    EXPECT_EQ(gettext(0, 1, 3, 3, buf), 0);
}

TEST_F(ConioTest, ExtendedKeyReadsAsZeroThenScanCode) {
    fe.keys({platform::kKeyUp, 0x1E61});
    EXPECT_TRUE(kbhit());
    EXPECT_EQ(getch(), 0);
    EXPECT_EQ(getch(), 0x48);
    // bioskey(1) only peeks; bioskey(0) takes the same key off the queue.
    EXPECT_EQ(bioskey(1), 0x1E61);
    EXPECT_EQ(bioskey(0), 0x1E61);
    EXPECT_FALSE(kbhit());
    EXPECT_THROW(getch(), platform::ScriptExhausted);
}

TEST_F(ConioTest, KeysOfTheUsKeyboard) {
    EXPECT_EQ(platform::key_for_char('a'), 0x1E61);
    EXPECT_EQ(platform::key_for_char('A'), 0x1E41);
    EXPECT_EQ(platform::key_for_char('y'), 0x1579);
    EXPECT_EQ(platform::key_for_char('Y'), 0x1559);
    EXPECT_EQ(platform::key_for_char('1'), 0x0231);
    EXPECT_EQ(platform::key_for_char(27), 0x011B);
    EXPECT_EQ(platform::key_for_char(10), 0x1C0D);
    EXPECT_EQ(platform::key_for_char(127), 0x0E08);
}

TEST_F(ConioTest, DelayAdvancesTheVirtualClockAndPaints) {
    const auto before = fe.presents;
    delay(150);
    EXPECT_EQ(platform::now_ms(), 150);
    EXPECT_GT(fe.presents, before);
}
