#include "shell/menus.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "model/model_files.h"
#include "console/conio.h"
#include "console/keys.h"
#include "console/textmem.h"
#include "shell/dispatch.h"
#include "screen/screen.h"
#include "screen/key_help.h"
#include "support/harness.h"

using namespace testing_support;
using namespace platform;

namespace {

struct Call {
    int menu, item;
    std::string help_row;  // row 24 while the operation runs
    uint8_t item_attr;     // the chosen item's attribute while it runs
};

std::vector<Call> calls;

int16_t current_choice() {
    const int16_t* choices[] = {&choice0, &choice1, &choice2, &choice3, &choice4, &choice5};
    return *choices[choicem];
}

void record() {
    const int menu = choicem + 1, item = current_choice();
    const menu_frame& f = frame[menu];
    calls.push_back({menu, item, screen_row(23), screen_attr(f.startx + 1, f.starty + 1 + item)});
}

void scribble_over(int left, int top, int right, int bottom) {
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c) {
            cell_char(c, r) = 'X';
            cell_attr(c, r) = 0x4E;
        }
}
// Draws over the area of the DIST. ADJ drop-down (0-based columns 1 to 13, rows 3 to 7).
void scribble_inside() { scribble_over(1, 3, 13, 7); }
// Draws over it and beyond, as a screen does.
void scribble_around() { scribble_over(0, 2, 20, 9); }

class MenuTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        fresh();
    }

    // The program as it stands before the main loop starts.
    void fresh() {
        reset_program_state();
        fe.on_wait = nullptr;
        calls.clear();
        std::strcpy(workname, "NONAME.SFD");
        make_menus();
        for (DispatchEntry& e : dispatch_table) e.operation = record;
    }

    // Runs the main loop until the keys are used up.
    void run(const std::vector<uint16_t>& keys) {
        for (uint16_t k : keys) fe.key(k);
        EXPECT_THROW(Demo(), ScriptExhausted);
    }

    // The drop-down waiting for a key, 0 when the main bar waits.
    static int open_dropdown() {
        int open = 0;
        for (int n = 1; n <= 6; ++n)
            if (frame[n].active) {
                EXPECT_EQ(open, 0) << "two drop-downs hold saved cells";
                open = n;
            }
        return open;
    }

    // The main-bar item drawn selected, -1 when none.
    static int bar_selected() {
        int sel = -1;
        for (int k = 0; k < 6; ++k)
            if (screen_attr(13 * k + 2, 2) == 0xAF) sel = k;
        return sel;
    }

    // The drop-down item drawn highlighted, -1 when none.
    static int item_highlighted(int n) {
        int sel = -1;
        for (int k = 0; k < frame[n].count; ++k)
            if (screen_attr(frame[n].startx + 1, frame[n].starty + 1 + k) == 0xDF) sel = k;
        return sel;
    }
};

uint16_t k(char ch) { return key_for_char(static_cast<unsigned char>(ch)); }

constexpr uint16_t E = kKeyEnter, X = kKeyEsc, L = kKeyLeft, R = kKeyRight, U = kKeyUp,
                   D = kKeyDown, S = kKeySpace;

TEST_F(MenuTest, KeySequencesLeadToTheseMenuStates) {
    struct Case {
        const char* what;
        std::vector<uint16_t> keys;
        std::vector<std::pair<int, int>> ran;  // (drop-down, item) in order
        int open;       // drop-down waiting, 0 = the main bar
        int column;     // Marrow_choice
        int item;       // highlighted drop-down item (when one is open)
        int pass_on;    // subcall
    };
    const std::vector<Case> cases = {
        {"start", {}, {}, 0, 0, 0, 0},
        {"Enter opens the column", {E}, {}, 1, 0, 0, 0},
        {"Esc at the bar is ignored", {X}, {}, 0, 0, 0, 0},
        {"Esc at the bar, then Enter", {X, E}, {}, 1, 0, 0, 0},
        {"q opens EDIT", {k('q')}, {}, 4, 0, 0, 0},
        {"Q opens EDIT", {k('Q')}, {}, 4, 0, 0, 0},
        {"e opens COMMAND", {k('e')}, {}, 3, 0, 0, 0},
        {"d opens DIST. ADJ", {S, k('d')}, {}, 1, 1, 0, 0},
        {"c opens COLOR ADJ", {k('c')}, {}, 2, 0, 0, 0},
        {"Left on DIST. ADJ selects QUIT", {L}, {}, 0, 5, 0, 0},
        {"Right on QUIT selects DIST. ADJ", {L, R}, {}, 0, 0, 0, 0},
        {"Space on QUIT selects DIST. ADJ", {L, S}, {}, 0, 0, 0, 0},
        {"Space moves right", {S, S}, {}, 0, 2, 0, 0},
        {"Up and Down do nothing at the bar", {U, D}, {}, 0, 0, 0, 0},
        {"Enter runs the item", {E, E}, {{1, 0}}, 1, 0, 0, 0},
        {"the chosen item stays highlighted", {E, D, E}, {{1, 1}}, 1, 0, 1, 0},
        {"a hot key leaves the highlight", {E, k('b')}, {{1, 2}}, 1, 0, 0, 0},
        {"t runs BALANCE", {E, D, D, k('t')}, {{1, 1}}, 1, 0, 2, 0},
        {"a in DIST. ADJ runs nothing", {E, k('a')}, {}, 1, 0, 0, 0},
        {"a in COLOR ADJ runs nothing", {k('c'), k('A')}, {}, 2, 0, 0, 0},
        {"Up on the first item wraps", {E, U}, {}, 1, 0, 2, 0},
        {"Down on the last item wraps", {E, D, D, D}, {}, 1, 0, 0, 0},
        {"Space on the last item wraps", {E, S, S, S}, {}, 1, 0, 0, 0},
        {"QUIT's one item stays", {L, E, D, U, S}, {}, 6, 5, 0, 0},
        {"Right passes on to COLOR ADJ", {E, D, R}, {}, 2, 1, 0, 1},
        {"Left from DIST. ADJ opens QUIT", {E, L}, {}, 6, 5, 0, 1},
        {"Right twice", {E, R, R}, {}, 3, 2, 0, 1},
        {"Right from QUIT opens DIST. ADJ", {L, E, R}, {}, 1, 0, 0, 1},
        {"Right after a hot key counts from the bar's column", {k('c'), R}, {}, 2, 1, 0, 1},
        {"Left after a hot key", {k('c'), L}, {}, 6, 5, 0, 1},
        {"Esc closes the drop-down", {E, D, X}, {}, 0, 0, 0, 0},
        {"Esc after passing on", {E, R, X}, {}, 0, 1, 0, 0},
        {"the bar starts the drop-down at its first item", {E, D, X, E}, {}, 1, 0, 0, 0},
        {"Enter after passing on and Esc", {E, R, X, S, E}, {}, 3, 2, 0, 0},
        {"COMMAND u", {k('e'), k('u')}, {{3, 3}}, 3, 0, 0, 0},
        {"COMMAND l", {k('e'), k('l')}, {{3, 2}}, 3, 0, 0, 0},
        {"COMMAND DEGAUSS", {k('e'), U, E}, {{3, 8}}, 3, 0, 8, 0},
        {"EDIT m", {k('q'), k('m')}, {{4, 0}}, 4, 0, 0, 0},
        {"EDIT a", {k('q'), k('a')}, {{4, 6}}, 4, 0, 0, 0},
        {"EDIT last item", {k('q'), U, E}, {{4, 8}}, 4, 0, 8, 0},
        {"EEPROM 2", {L, L, E, k('2')}, {{5, 1}}, 5, 4, 0, 0},
        {"EEPROM 6 and b", {L, L, E, k('6'), k('b')}, {{5, 2}, {5, 3}}, 5, 4, 0, 0},
        {"QUIT q", {L, E, k('q')}, {{6, 0}}, 6, 5, 0, 0},
        {"QUIT Enter twice", {L, E, E, E}, {{6, 0}, {6, 0}}, 6, 5, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        run(c.keys);
        std::vector<std::pair<int, int>> ran;
        for (const Call& call : calls) ran.push_back({call.menu, call.item});
        EXPECT_EQ(ran, c.ran);
        EXPECT_EQ(open_dropdown(), c.open);
        EXPECT_EQ(Marrow_choice, c.column);
        EXPECT_EQ(OMarrow_choice, c.column);
        EXPECT_EQ(subcall, c.pass_on);
        if (c.open == 0) {
            EXPECT_EQ(bar_selected(), c.column);
        } else {
            EXPECT_EQ(bar_selected(), -1);
            EXPECT_EQ(arrow_choice, c.item);
            EXPECT_EQ(item_highlighted(c.open), c.item);
        }
    }
}

TEST_F(MenuTest, TheItemsHelpIsOnTheLineWhileItRunsAndTheItemShowsItWasChosen) {
    struct Case {
        std::vector<uint16_t> keys;
        int help;     // the help number last shown
        bool entered; // chosen with Enter (else with a hot key)
    };
    const std::vector<Case> cases = {
        {{E, E}, 2, true},                  // FOS. ADJ
        {{E, k('t')}, 1, false},            // BALANCE
        {{k('c'), E}, 2, true},             // DRIVE ADJ
        {{k('e'), k('s')}, 3, false},       // PRESET START
        {{k('e'), U, E}, 1, true},          // DEGAUSS
        {{k('q'), k('m')}, 14, false},      // MODEL SAVE: 3, then 14
        {{k('q'), D, E}, 13, true},         // MODEL SEL.: 3, then 13
        {{k('q'), k('s')}, 7, false},       // MODE INFO: 3, then 7
        {{L, L, E, E}, 3, true},            // ALL CLEAR: 4, then 3
        {{L, L, E, k('2')}, 4, false},      // WRITE 2421: 4 only
        {{L, E, E}, 9, true},               // QUIT
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.keys));
        fresh();
        // The line (columns 3 to 78) as that number alone shows it.
        gethelp(c.help);
        const std::string expected = screen_row(23).substr(2, 76);
        Cls();
        run(c.keys);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].help_row.substr(2, 76), expected);
        EXPECT_EQ(calls[0].item_attr, c.entered ? 0x5F : 0x1F);
    }
}

TEST_F(MenuTest, EscGivesBackExactlyTheCellsUnderTheDropDown) {
    dispatch_table[0].operation = scribble_inside;  // FOS. ADJ draws over the drop-down
    std::vector<uint8_t> at_bar;
    fe.on_wait = [&] {
        if (at_bar.empty()) at_bar.assign(text_bytes(), text_bytes() + kTextBytes);
    };
    run({E, E, E, X});
    const std::vector<uint8_t> now(text_bytes(), text_bytes() + kTextBytes);
    EXPECT_EQ(now, at_bar) << screen_dump();
    // The drop-down's frame, redrawn after each run, is gone too.
    EXPECT_EQ(cell_char(1, 4), 0xCD);
    EXPECT_EQ(cell_attr(1, 4), 0x71);
}

TEST_F(MenuTest, ADropDownOpenAtAResetLeavesNothingBehind) {
    // Marks under DIST. ADJ's drop-down when it opens, then a reset with it open.
    bool marked = false;
    fe.on_wait = [&] {
        if (!std::exchange(marked, true)) scribble_inside();
    };
    run({E});
    ASSERT_EQ(open_dropdown(), 1);
    fresh();
    EXPECT_EQ(open_dropdown(), 0);
    EXPECT_EQ(std::count(text_bytes(), text_bytes() + kTextBytes, 'X'), 0) << screen_dump();
    // Opened and closed again, it gives back the new screen, not the marks.
    std::vector<uint8_t> at_bar;
    fe.on_wait = [&] {
        if (at_bar.empty()) at_bar.assign(text_bytes(), text_bytes() + kTextBytes);
    };
    run({E, X});
    EXPECT_EQ(std::vector<uint8_t>(text_bytes(), text_bytes() + kTextBytes), at_bar) << screen_dump();
}

TEST_F(MenuTest, ADropDownShownAgainDoesNotSaveAgain) {
    // The operation leaves marks inside the drop-down's rectangle; Left must not carry
    // them back to the screen.
    dispatch_table[0].operation = scribble_around;
    run({E, E, L});
    EXPECT_EQ(open_dropdown(), 6);
    EXPECT_EQ(cell_char(5, 6), ' ');  // inside the work area, under DIST. ADJ's drop-down
    EXPECT_EQ(cell_attr(5, 6), 0x71);
    EXPECT_EQ(cell_char(5, 8), 'X');  // below it the marks stay
}

TEST_F(MenuTest, MakeMenuSizesTheFrameFromTheLongestItem) {
    struct Case {
        int no, startx, starty, endx, endy;
    };
    for (const Case c : {Case{0, 2, 1, 14, 8}, Case{1, 1, 3, 13, 7}, Case{2, 14, 3, 26, 7},
                         Case{3, 27, 3, 40, 13}, Case{4, 40, 3, 53, 13}, Case{5, 52, 3, 65, 13},
                         Case{6, 67, 3, 76, 5}}) {
        SCOPED_TRACE(c.no);
        const menu_frame& f = frame[c.no];
        EXPECT_EQ(f.startx, c.startx);
        EXPECT_EQ(f.starty, c.starty);
        EXPECT_EQ(f.endx, c.endx);
        EXPECT_EQ(f.endy, c.endy);
        EXPECT_EQ(f.border, 1);
        EXPECT_EQ(f.active, 0);
    }
    EXPECT_STREQ(frame[0].keys, "dceq");
    EXPECT_EQ(frame[3].count, 9);
    EXPECT_EQ(frame[6].count, 1);
}

}  // namespace
