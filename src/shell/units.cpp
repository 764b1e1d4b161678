// The unit under work and its operator (--units): the serial number asked for before
// an operation and on F2, shown in the title line, kept for the journal.
#include "shell/units.h"

#include <string>
#include <string_view>

#include "eeprom/edid_identity.h"
#include "journal/journal.h"
#include "console/conio.h"
#include "console/cp437.h"
#include "console/keys.h"
#include "files/utf8.h"
#include "screen/screen.h"
#include "screen/widgets.h"

namespace {

// The right-hand shades of the title line: columns 61 to 78 (0-based).
constexpr int kFreeLeft = 61;
constexpr int kFreeWidth = 18;
constexpr const char* kShades = "\xB0\xB0\xB0\xB0\xB0\xB1\xB1\xB1\xB1\xB1\xB1\xB2\xB2\xB2\xB2\xB2\xB2\xB2";

// A bar-code scanner types the serial number and Enter: letters, digits and '-', as
// the command line's --serial takes it.
std::string serial_check(std::string_view text) { return serial_problem(text); }

// Who works at the station: 1 to 64 printable characters, as --operator takes them.
std::string operator_check(std::string_view text) {
    if (text.empty()) return "Type your name, then Enter";
    if (text.size() > 64) return "Refused: more than 64 characters";
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return "Refused: printable characters only";
    return {};
}

// A name typed on the screen (code page 437, as the console has it) in UTF-8, as
// the journal keeps its texts: "L\x82a" typed as Léa is "Léa".
std::string utf8_of_typed(std::string_view typed) {
    std::string out;
    for (const char c : typed) platform::append_utf8(&out, platform::cp437_unicode(static_cast<uint8_t>(c)));
    return out;
}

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
    std::string serial;
    if (!text_prompt(10, 12, " Unit Serial No. :", 32, serial_check, true, &serial)) return false;
    journal::set_unit(serial);
    show_unit();
    return true;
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
    // The events need a name: the prompt stays until one is given.
    std::string name;
    text_prompt(10, 12, " Operator :", 64, operator_check, false, &name);
    journal::set_operator(utf8_of_typed(name));
}
