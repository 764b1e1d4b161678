/*
 * Checks that a saved screen rectangle gets its cells back when the guard object leaves scope, is
 * restored early or is unwound by program exit. The fixture writes two words there, scribble()
 * overwrites them, and the tests compare text memory before and after. Discarding cancels the
 * restore, and the window returns only on request.
 */
#include "console/saved_area.h"

#include <cstdint>
#include <vector>

#include "console/conio.h"
#include "process/exit.h"
#include "console/textmem.h"
#include "support/harness.h"

using namespace testing_support;

namespace {

std::vector<uint8_t> snapshot() {
    const uint8_t* b = platform::text_bytes();
    return std::vector<uint8_t>(b, b + platform::kTextBytes);
}

class SavedAreaTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        window(1, 1, 80, 25);
        textattr(0x1E);
        gotoxy(10, 5);
        cputs("hello");
        gotoxy(10, 6);
        cputs("world");
    }
    // Covers columns 10 to 14 of rows 5 and 6, exactly the cells the tests save, and leaves the
    // window at full screen.
    void scribble() {
        window(1, 1, 80, 25);
        textattr(0x4F);
        for (int r = 5; r <= 6; ++r) {
            gotoxy(10, r);
            cputs("XXXXX");
        }
    }
};

TEST_F(SavedAreaTest, EveryWayOutOfTheScopePutsTheCellsBack) {
    // Leaving the scope, restoring early (then leaving: nothing more happens) and the
    // program ending while the area is covered.
    const auto before = snapshot();
    {
        platform::SavedArea under(10, 5, 14, 6);
        scribble();
    }
    EXPECT_EQ(snapshot(), before);
    {
        platform::SavedArea under(10, 5, 14, 6);
        scribble();
        under.restore();
        EXPECT_EQ(snapshot(), before);
        // Written after restore(), so a second restore at the end of the scope would wipe it out.
        gotoxy(10, 5);
        cputs("later");
    }
    EXPECT_EQ(screen_text(9, 4, 5), "later");
    // Row 5 now reads "later"; its first text and attribute must return before the old snapshot
    // can match again.
    gotoxy(10, 5);
    textattr(0x1E);
    cputs("hello");
    try {
        platform::SavedArea under(10, 5, 14, 6);
        scribble();
        platform::program_exit(3);
    } catch (const platform::ProgramExit& e) {
        EXPECT_EQ(e.code, 3);
    }
    EXPECT_EQ(snapshot(), before);
}

TEST_F(SavedAreaTest, ADiscardedAreaPutsNothingBack) {
    // Differs from the full screen scribble() sets, so a window restored despite discard() would
    // show in the last check.
    window(20, 10, 40, 12);
    {
        platform::SavedArea under(10, 5, 14, 6, platform::SavedArea::Window::kRestore);
        scribble();
        under.discard();
        under.restore();
    }
    EXPECT_EQ(screen_text(9, 4, 5), "XXXXX");
    EXPECT_EQ(screen_text(9, 5, 5), "XXXXX");
    expect_window(1, 1, 80, 25);  // as scribble left it
}

TEST_F(SavedAreaTest, TheWindowComesBackOnlyWhenAsked) {
    window(20, 10, 40, 12);
    gotoxy(3, 2);
    {
        platform::SavedArea under(10, 5, 14, 6, platform::SavedArea::Window::kRestore);
        scribble();
    }
    expect_window(20, 10, 40, 12);
    EXPECT_EQ(wherex(), 1);  // window() puts the cursor at the window's corner
    EXPECT_EQ(wherey(), 1);

    window(20, 10, 40, 12);
    {
        platform::SavedArea under(10, 5, 14, 6);
        scribble();  // sets the whole screen as the window
    }
    expect_window(1, 1, 80, 25);
}

TEST_F(SavedAreaTest, ARectangleOffTheScreenIsLeftAlone) {
    // One rectangle runs past column 80 and row 25; the other ends before it starts.
    const auto before = snapshot();
    { platform::SavedArea under(70, 24, 90, 26); }
    { platform::SavedArea under(5, 5, 4, 4); }
    EXPECT_EQ(snapshot(), before);
}

}  // namespace
