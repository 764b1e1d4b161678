// The key help line: row 24 of the main screen's bottom frame, yellow labels and
// light-green key names on cyan.
#include "screen/key_help.h"

#include "console/conio.h"
#include "screen/screen.h"

namespace {

struct HelpText {
    int column;  // 1-based column on row 24
    const char* text;
};

struct Help {
    int number;
    HelpText labels[4];
    HelpText keys[4];
};

// Unused slots have no text.
const Help kHelps[] = {
    {1,
     {{5, "Adjust : "}, {36, "Save : "}, {67, "Quit : "}},
     {{14, "<-.-> Key"}, {43, "Enter"}, {74, "Esc"}}},
    {2,
     {{5, "Adjust : "}, {28, "Select : "}, {51, "Save : "}, {68, "Quit : "}},
     {{14, "<-.-> Key"}, {37, "Up & Down"}, {58, "Enter"}, {75, "Esc"}}},
    {3, {{8, "Run : "}, {54, "Quit : "}}, {{14, "Y  Key "}, {61, "Esc or N key "}}},
    {4, {{8, "Next Menu : "}, {56, "Quit : "}}, {{20, "Arrow or Space"}, {63, "Esc key "}}},
    {7,
     {{4, "Don't save & Exit : "}, {34, "Edit : "}, {55, "Save & Exit : "}},
     {{23, " ESC key"}, {41, "Enter key"}, {69, "F10 key"}}},
    {9,
     {{5, "Select : "}, {36, "Action : "}, {61, "Quit : "}},
     {{14, "<-.-> Key"}, {45, "Enter"}, {68, "Esc"}}},
    {10, {{5, "MENU Move :"}, {57, "MENU Select :"}}, {{18, "Arrow or Space"}, {71, "Enter"}}},
    {11,
     {{5, "MENU Move :"}, {38, "MENU Select :"}, {67, "Quit :"}},
     {{17, "Arrow or Space"}, {52, "Enter"}, {73, "Esc"}}},
    // The main bar and the drop-downs with --units.
    {15,
     {{5, "MENU Move :"}, {36, "New Unit :"}, {57, "MENU Select :"}},
     {{18, "Arrow or Space"}, {47, "F2"}, {71, "Enter"}}},
    {16,
     {{5, "MENU Move :"}, {34, "MENU Select :"}, {56, "Unit :"}, {67, "Quit :"}},
     {{17, "Arrow or Space"}, {48, "Enter"}, {63, "F2"}, {74, "Esc"}}},
    {12, {{5, "Exit : "}, {58, "Quit : "}}, {{12, "'Y' key"}, {65, " Esc key"}}},
    {13, {{5, "Select : "}, {56, "Cancel : "}}, {{14, "Arrow key"}, {65, " ESC key"}}},
    {14, {{56, "Cancel : "}}, {{65, " ESC key"}}},
};

void write_texts(const HelpText (&texts)[4]) {
    for (const HelpText& t : texts) {
        if (t.text == nullptr) continue;
        GotoXY(t.column - 1, 23);
        cputs(t.text);
    }
}

}  // namespace

void gethelp(int helpno) {
    window(3, 24, 78, 24);
    textbackground(3);
    clrscr();
    window(1, 1, 80, 25);
    for (const Help& h : kHelps) {
        if (h.number != helpno) continue;
        textcolor(14);
        write_texts(h.labels);
        textcolor(10);
        write_texts(h.keys);
        return;
    }
}
