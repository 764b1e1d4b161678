#include "screen/key_help.h"

#include <string>
#include <vector>

#include "console/conio.h"
#include "console/textmem.h"
#include "support/harness.h"

using namespace testing_support;

namespace {

class KeyHelpTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        prepare_row();
    }
    // Row 24 as the main screen's help frame leaves it: side and blue interior.
    static void prepare_row() {
        for (int c = 0; c < 80; ++c) {
            platform::cell_char(c, 23) = c == 0 || c == 78 ? 0xBA : '#';
            platform::cell_attr(c, 23) = c == 79 ? 0x07 : 0x1B;
        }
    }
};

struct Text {
    int column;  // 1-based
    const char* text;
    bool key;    // key name (light green) or label (yellow)
};

// The expected row 24: columns 3 to 78 cleared to cyan, then the texts.
void expected_row(const std::vector<Text>& texts, std::string& chars, std::vector<uint8_t>& attrs) {
    chars.clear();
    attrs.clear();
    for (int c = 0; c < 80; ++c) {
        chars += static_cast<char>(platform::cell_char(c, 23));
        attrs.push_back(platform::cell_attr(c, 23));
    }
    for (int c = 2; c <= 77; ++c) {
        chars[c] = ' ';
        attrs[c] = 0x3B;
    }
    for (const Text& t : texts)
        for (int i = 0; t.text[i] != '\0'; ++i) {
            chars[t.column - 1 + i] = t.text[i];
            attrs[t.column - 1 + i] = t.key ? 0x3A : 0x3E;
        }
}

std::vector<uint8_t> row_attrs() {
    std::vector<uint8_t> a;
    for (int c = 0; c < 80; ++c) a.push_back(screen_attr(c, 23));
    return a;
}

TEST_F(KeyHelpTest, EachHelpNumberShowsItsLabelsAndKeysAtTheirColumns) {
    struct Case {
        int number;
        std::vector<Text> texts;
    };
    const std::vector<Case> cases = {
        {1, {{5, "Adjust : ", false}, {36, "Save : ", false}, {67, "Quit : ", false},
             {14, "<-.-> Key", true}, {43, "Enter", true}, {74, "Esc", true}}},
        {2, {{5, "Adjust : ", false}, {28, "Select : ", false}, {51, "Save : ", false},
             {68, "Quit : ", false}, {14, "<-.-> Key", true}, {37, "Up & Down", true},
             {58, "Enter", true}, {75, "Esc", true}}},
        {3, {{8, "Run : ", false}, {54, "Quit : ", false}, {14, "Y  Key ", true},
             {61, "Esc or N key ", true}}},
        {4, {{8, "Next Menu : ", false}, {56, "Quit : ", false}, {20, "Arrow or Space", true},
             {63, "Esc key ", true}}},
        {7, {{4, "Don't save & Exit : ", false}, {34, "Edit : ", false},
             {55, "Save & Exit : ", false}, {23, " ESC key", true}, {41, "Enter key", true},
             {69, "F10 key", true}}},
        {9, {{5, "Select : ", false}, {36, "Action : ", false}, {61, "Quit : ", false},
             {14, "<-.-> Key", true}, {45, "Enter", true}, {68, "Esc", true}}},
        {10, {{5, "MENU Move :", false}, {57, "MENU Select :", false},
              {18, "Arrow or Space", true}, {71, "Enter", true}}},
        {11, {{5, "MENU Move :", false}, {38, "MENU Select :", false}, {67, "Quit :", false},
              {17, "Arrow or Space", true}, {52, "Enter", true}, {73, "Esc", true}}},
        {12, {{5, "Exit : ", false}, {58, "Quit : ", false}, {12, "'Y' key", true},
              {65, " Esc key", true}}},
        {13, {{5, "Select : ", false}, {56, "Cancel : ", false}, {14, "Arrow key", true},
              {65, " ESC key", true}}},
        {14, {{56, "Cancel : ", false}, {65, " ESC key", true}}},
        // The main bar and the drop-downs with --units: F2 starts a new unit.
        {15, {{5, "MENU Move :", false}, {36, "New Unit :", false}, {57, "MENU Select :", false},
              {18, "Arrow or Space", true}, {47, "F2", true}, {71, "Enter", true}}},
        {16, {{5, "MENU Move :", false}, {34, "MENU Select :", false}, {56, "Unit :", false},
              {67, "Quit :", false}, {17, "Arrow or Space", true}, {48, "Enter", true}, {63, "F2", true},
              {74, "Esc", true}}},
        // Numbers without help leave the line blank.
        {0, {}},
        {5, {}},
        {6, {}},
        {8, {}},
        {17, {}},
        {-1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        std::string chars;
        std::vector<uint8_t> attrs;
        expected_row(c.texts, chars, attrs);
        textattr(0x1B);  // as the help frame's box leaves it
        gethelp(c.number);
        EXPECT_EQ(screen_row(23), chars);
        EXPECT_EQ(row_attrs(), attrs);
        expect_window(1, 1, 80, 25);
        // What runs next inherits light green on cyan.
        if (!c.texts.empty()) {
            text_info ti;
            gettextinfo(&ti);
            EXPECT_EQ(ti.attribute, 0x3A);
        }
        EXPECT_EQ(screen_row(22), std::string(80, ' '));
        EXPECT_EQ(screen_row(24), std::string(80, ' '));
    }
}

TEST_F(KeyHelpTest, ASecondCallLeavesOnlyItsOwnHelp) {
    textattr(0x3A);
    gethelp(7);
    const std::string alone = screen_row(23);
    const auto alone_attrs = row_attrs();
    prepare_row();
    textattr(0x3A);
    gethelp(3);
    gethelp(7);
    EXPECT_EQ(screen_row(23), alone);
    EXPECT_EQ(row_attrs(), alone_attrs);
}

}  // namespace
