#include "screen/widgets.h"

#include <string>
#include <vector>

#include "console/conio.h"
#include "console/keys.h"
#include "console/textmem.h"
#include "screen/screen.h"
#include "support/harness.h"

using namespace testing_support;
using platform::key_for_char;

namespace {

class WidgetsTest : public AppTest {
protected:
    // Each character of text as its key; '\b' Backspace, '\r' Enter, '\x1b' Esc,
    // '<' Left and '>' Right (extended keys).
    void script(const std::string& text) {
        for (char ch : text) {
            if (ch == '<') fe.key(platform::kKeyLeft);
            else if (ch == '>') fe.key(platform::kKeyRight);
            else fe.key(key_for_char(static_cast<unsigned char>(ch)));
        }
    }
};


void fill_screen() {
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c) {
            platform::cell_char(c, r) = static_cast<uint8_t>('A' + (c + r) % 26);
            platform::cell_attr(c, r) = 0x71;
        }
}

TEST_F(WidgetsTest, YesNoAnswersOnlyYNAndEscAndPutsTheRowBack) {
    struct Case {
        std::vector<uint16_t> keys;
        int answer;
    };
    using namespace platform;
    for (const Case& c : {Case{{key_for_char('y')}, 1}, Case{{key_for_char('Y')}, 1},
                          Case{{key_for_char('n')}, 0}, Case{{key_for_char('N')}, 0},
                          Case{{kKeyEsc}, -1},
                          Case{{kKeyEnter, key_for_char('x'), kKeyF1, key_for_char('y')}, 1},
                          // Shift+F6 and Alt+F7 have the scan codes of Y and n.
                          Case{{0x5900, 0x6E00, key_for_char('n')}, 0}}) {
        SCOPED_TRACE(testing::PrintToString(c.keys));
        fill_screen();
        window(3, 3, 50, 20);
        const auto before = testing_support::screen_bytes();
        for (uint16_t k : c.keys) fe.key(k);
        std::string shown;
        uint8_t shown_attr = 0;
        fe.on_wait = [&] {
            shown = screen_text(19, 9, 12);
            shown_attr = screen_attr(19, 9);
        };
        EXPECT_EQ(yes_no(20, 10, " Save (Y/N)?"), c.answer);
        EXPECT_EQ(shown, " Save (Y/N)?");
        EXPECT_EQ(shown_attr, 0x4F);
        EXPECT_EQ(testing_support::screen_bytes(), before);
        EXPECT_EQ(fe.keys_left(), 0u);
        text_info ti;
        gettextinfo(&ti);
        EXPECT_EQ(ti.winleft, 3);
        EXPECT_EQ(ti.winbottom, 20);
        fe.on_wait = nullptr;
    }
}

TEST_F(WidgetsTest, IeditEditsAHexCellFromItsLeftEdge) {
    struct Case {
        int16_t start;
        std::string keys;
        int result;
        int16_t value;
        std::string field;  // the two cells afterwards
    };
    for (const Case& c : {
             Case{0x0A, "3F\r", 1, 0x3F, "3F"},
             Case{0x0A, "3f\r", 1, 0x3F, "3F"},
             Case{0x0A, "\r", 1, 0x00, " A"},
             Case{0x0A, "3\x1b", -1, 0x0A, "3A"},
             Case{0x0A, "\x1b", -1, 0x0A, " A"},
             Case{0x3F, ">\r", 1, 0x03, "3F"},        // only the first old character counts
             Case{0x3F, ">>>\r", 1, 0x03, "3F"},      // Right stops at the last place
             Case{0x00, "12\b\r", 1, 0x01, "1 "},     // Backspace blanks the place left of the cursor
             Case{0x00, "1<\r", 1, 0x00, "10"},
             Case{0x00, "5G\r", 1, 0x05, "50"},       // G is no hexadecimal digit: not taken
             Case{0x00, "123\r", 1, 0x12, "12"},      // a third character finds no place
             // Blanks and minus signs count as 0, so the cell stays within 00 to FF.
             Case{0x00, " 5\r", 1, 0x05, " 5"},
             Case{0x00, "-1\r", 1, 0x01, "-1"},
             Case{0x00, "F-\r", 1, 0xF0, "F-"},
             Case{0x00, "  \r", 1, 0x00, "  "},
         }) {
        SCOPED_TRACE(c.keys);
        SCOPED_TRACE(c.start);
        platform::cell_char(10, 5) = ' ';
        platform::cell_char(11, 5) = ' ';
        platform::cell_char(12, 5) = '.';
        script(c.keys);
        int16_t v = c.start;
        EXPECT_EQ(Iedit(11, 6, &v, 2, 16), c.result);
        EXPECT_EQ(v, c.value);
        EXPECT_EQ(screen_text(10, 5, 2), c.field);
        EXPECT_EQ(platform::cell_char(12, 5), '.');  // nothing written past the field
        EXPECT_FALSE(platform::cursor_visible());
    }
}

TEST_F(WidgetsTest, IeditShowsTheValueRightAlignedOrNothingWhenItDoesNotFit) {
    struct Case {
        int16_t start;
        int len;
        std::string shown;
    };
    for (const Case& c : {Case{0x0A, 2, ".A.."}, Case{-1, 4, "FFFF"}, Case{0x123, 2, "...."},
                          Case{0xABC, 4, ".ABC"}}) {
        SCOPED_TRACE(c.start);
        for (int i = 0; i < 4; ++i) platform::cell_char(10 + i, 5) = '.';
        std::string shown;
        bool cursor = false;
        fe.on_wait = [&] {
            shown = screen_text(10, 5, 4);
            cursor = platform::cursor_visible();
        };
        fe.key(platform::kKeyEsc);
        int16_t v = c.start;
        EXPECT_EQ(Iedit(11, 6, &v, c.len, 16), -1);
        EXPECT_EQ(shown, c.shown);
        EXPECT_TRUE(cursor);
        EXPECT_EQ(v, c.start);
    }
    fe.on_wait = nullptr;
    // The hidden text of a value too long is still there for the cursor to keep.
    fe.keys({platform::kKeyRight, platform::kKeyEnter});
    int16_t v = 0x123;
    EXPECT_EQ(Iedit(11, 6, &v, 2, 16), 1);
    EXPECT_EQ(v, 0x1);
}

TEST_F(WidgetsTest, NumberFieldsTypeClipAndReShowTheNumber) {
    struct Case {
        bool real;
        int num;
        std::string keys;
        int result;
        std::string field;
    };
    for (const Case& c : {
             Case{false, 3, "1234\r", 1, "123"},
             Case{false, 3, "123<<\r", 1, "  1"},  // everything from the cursor on is dropped
             Case{false, 3, "1>2\r", 1, "  1"},    // the number ends at the blank stepped over
             Case{false, 3, "1>>>\r", 1, "  1"},   // Right stops one before the end
             Case{false, 4, "-12\r", 1, " -12"},
             Case{false, 3, "4a.5\r", 1, " 45"},   // letters and the point are not taken
             Case{false, 3, "7\x1b", -1, "  7"},   // Esc shows the field as Enter does
             Case{false, 3, "\r", 1, "  0"},
             Case{true, 6, "1.5\r", 1, "  1.50"},
             Case{true, 6, "-2.25\r", 1, " -2.25"},
             Case{true, 6, "1234.5\r", 1, "  0.00"},  // above 999.99 shows 0
             Case{true, 6, "12\x1b", -1, " 12.00"},
         }) {
        SCOPED_TRACE(c.keys);
        for (int i = 0; i < 8; ++i) {
            platform::cell_char(20 + i, 7) = ' ';
            platform::cell_attr(20 + i, 7) = 0x07;
        }
        platform::cell_char(19 + c.num + 1, 7) = '|';
        script(c.keys);
        const int r = c.real ? fedittext(21, 8, c.num, 14, 1) : iedittext(21, 8, c.num, 14, 1);
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(screen_text(20, 7, c.num), c.field);
        EXPECT_EQ(screen_attr(20 + c.num - 1, 7), 0x1E);
        if (!c.real) {
            EXPECT_EQ(platform::cell_char(20 + c.num, 7), '|');
        }
        EXPECT_FALSE(platform::cursor_visible());
    }
}

TEST_F(WidgetsTest, FieldReadersReShowWhatTheCellsHold) {
    textattr(0x1F);
    gotoxy(5, 3);
    cputs("1234.5");
    fre_wr(5, 3, 6);
    EXPECT_EQ(screen_text(4, 2, 6), "  0.00");
    gotoxy(5, 4);
    cputs("42    ");
    ire_wr(5, 4, 6);
    EXPECT_EQ(screen_text(4, 3, 6), "    42");
}

TEST_F(WidgetsTest, UserInputAppendsDigitsToTheStartValue) {
    struct Case {
        int start;
        std::string keys;
        int result;
        std::string field;  // the field when the last key is read
        size_t tones;
    };
    for (const Case& c : {
             Case{1, "2\r", 12, "12", 0},
             Case{1, "2\b\b7\r", 7, "7", 2},
             Case{1, "2\x1b", 0, "12", 0},
             Case{1, "\b\b\b\r", 0, "", 1},          // Backspace on nothing is silent
             Case{1, "x.-2\r", 12, "12", 0},          // only digits are taken
             Case{1, "234567890\r", 32767, "12345670", 0},  // eight digits, the ninth replaces the eighth
             Case{0, "65537\r", 32767, "065537", 0},  // too large: stays at the top, no wrap
             Case{-5, "9\r", -59, "-59", 0},
             Case{-5, "999999\r", -32768, "-5999999", 0},
         }) {
        SCOPED_TRACE(c.keys);
        fill_screen();
        const auto before = testing_support::screen_bytes();
        script(c.keys);
        std::string field;
        fe.on_wait = [&] { field = screen_text(29 + 28, 17, 10); };
        fe.tones.clear();
        EXPECT_EQ(user_input(30, 18, c.start, "Input Mode NO. for Adjust :"), c.result);
        EXPECT_EQ(field, c.field + std::string(10 - c.field.size(), ' '));
        EXPECT_EQ(fe.tones.size(), c.tones);
        for (const auto& t : fe.tones) {
            EXPECT_EQ(t.hz, 500u);
            EXPECT_EQ(t.ms, 50u);
        }
        EXPECT_EQ(testing_support::screen_bytes(), before);
        fe.on_wait = nullptr;
    }
}

TEST_F(WidgetsTest, UserInputShowsARedBarAndIgnoresExtendedKeys) {
    fill_screen();
    std::string bar;
    std::vector<uint8_t> attrs;
    fe.on_wait = [&] {
        if (!bar.empty()) return;
        bar = screen_text(29, 17, 44);
        for (int c = 28; c <= 73; ++c) attrs.push_back(screen_attr(c, 17));
    };
    // Alt+N arrives as 0 and scan code 0x31, the code of the digit 1.
    fe.keys({0x3100, platform::kKeyF1, platform::kKeyEnter});
    EXPECT_EQ(user_input(30, 18, 5, "Input Mode NO. for Adjust :"), 5);
    EXPECT_EQ(bar, " Input Mode NO. for Adjust :5               ");
    EXPECT_EQ(attrs.front(), 0x71);  // column 29 is outside the bar
    for (size_t i = 1; i + 1 < attrs.size(); ++i) EXPECT_EQ(attrs[i], 0x4F) << i;
    EXPECT_EQ(attrs.back(), 0x71);  // column 74 too
}

TEST_F(WidgetsTest, TextTagDrawsTheRuledFrame) {
    textattr(0x1A);
    const int16_t widths[] = {3, 2};
    const int16_t one_band[] = {1};
    Text_Tag(5, 4, 2, 1, widths, one_band);
    EXPECT_EQ(screen_text(4, 3, 8), "\xDA\xC4\xC4\xC4\xC2\xC4\xC4\xBF");
    EXPECT_EQ(screen_text(4, 4, 8), "\xB3   \xB3  \xB3");
    EXPECT_EQ(screen_text(4, 5, 8), "\xC0\xC4\xC4\xC4\xC1\xC4\xC4\xD9");
    EXPECT_EQ(screen_attr(4, 4), 0x1A);
    EXPECT_EQ(screen_attr(5, 4), 0x07);  // the cells between the rules are not written

    Cls();
    const int16_t bands[] = {2, 0};
    Text_Tag(5, 4, 2, 2, widths, bands);
    EXPECT_EQ(screen_text(4, 3, 8), "\xDA\xC4\xC4\xC4\xC2\xC4\xC4\xBF");
    EXPECT_EQ(screen_text(4, 4, 8), "\xB3   \xB3  \xB3");
    EXPECT_EQ(screen_text(4, 5, 8), "\xB3   \xB3  \xB3");
    EXPECT_EQ(screen_text(4, 6, 8), "\xC3\xC4\xC4\xC4\xC5\xC4\xC4\xB4");
    EXPECT_EQ(screen_text(4, 7, 8), "\xC0\xC4\xC4\xC4\xC1\xC4\xC4\xD9");
    EXPECT_EQ(screen_row(8), std::string(80, ' '));
}

}  // namespace
