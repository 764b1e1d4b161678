// The unit under work and its operator (--units): the serial number asked for before
// an operation and on F2, shown in the title line, kept for the journal.
#include "shell/units.h"

#include <cctype>
#include <cstring>
#include <string>

#include "eeprom/edid_identity.h"
#include "journal/journal.h"
#include "console/conio.h"
#include "console/keys.h"
#include "screen/screen.h"
#include "screen/widgets.h"

namespace {

// The right-hand shades of the title line: columns 61 to 78 (0-based).
constexpr int kFreeLeft = 61;
constexpr int kFreeWidth = 18;
constexpr const char* kShades = "\xB0\xB0\xB0\xB0\xB0\xB1\xB1\xB1\xB1\xB1\xB1\xB2\xB2\xB2\xB2\xB2\xB2\xB2";

// A bar-code scanner types the serial number and Enter: letters, digits and '-'.
bool serial_char(int ch) { return std::isalnum(ch) || ch == '-'; }
bool name_char(int ch) { return ch >= 0x20 && ch < 0x7F; }

}  // namespace

void show_unit() {
    if (!journal::units()) return;
    text_info info;
    gettextinfo(&info);
    window(1, 1, 80, 25);
    GotoXY(kFreeLeft, 0);
    textattr(0x71);
    cputs(kShades);
    const std::string& serial = journal::unit();
    if (!serial.empty()) {
        // A serial number longer than the room shows its end, after a '<'.
        std::string shown = " " + serial + " ";
        if (shown.size() > static_cast<size_t>(kFreeWidth))
            shown = "<" + serial.substr(serial.size() - (kFreeWidth - 2)) + " ";
        GotoXY(kFreeLeft + kFreeWidth - static_cast<int>(shown.size()), 0);
        textattr(0x75);
        cputs(shown.c_str());
    }
    window(info.winleft, info.wintop, info.winright, info.winbottom);
    textattr(info.attribute);
    gotoxy(info.curx, info.cury);
}

namespace {

// The serial number prompt until a valid one or Esc.
bool ask_unit() {
    for (;;) {
        char text[40] = "";
        if (prompt_bar(10, 12, " Unit Serial No. :", text, serial_char, 32, false) == platform::kCharEsc) return false;
        if (valid_serial(text)) {
            journal::set_unit(text);
            show_unit();
            return true;
        }
    }
}

}  // namespace

bool unit_ready() {
    if (!journal::units() || !journal::unit().empty()) return true;
    return ask_unit();
}

void new_unit() {
    if (!journal::units()) return;
    journal::set_unit("");
    show_unit();
    ask_unit();
}

void ask_operator() {
    if (!journal::units() || !journal::operator_name().empty()) return;
    char text[40] = "";
    if (prompt_bar(10, 12, " Operator :", text, name_char, 32, false) == platform::kCharEnter) journal::set_operator(text);
}
