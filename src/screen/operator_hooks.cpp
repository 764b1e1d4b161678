// The screen's side of the operator hooks: notes of waits drawn over the screen and
// put back, Esc looked for or taken, message boxes, plain words at the cursor.
#include "screen/operator_hooks.h"

#include <optional>
#include <string>

#include "platform/conio.h"
#include "platform/operator.h"
#include "platform/reset.h"
#include "screen/key_reader.h"
#include "screen/screen.h"

namespace screen {

namespace {

// The message position of a wait's note.
constexpr int kNoteCol = 21;
constexpr int kNoteRow = 11;
// The message position of a message box.
constexpr int kBoxCol = 20;
constexpr int kBoxRow = 10;

// The note of a wait while it is shown.
std::optional<RowNote> g_note;
const platform::StateReset note_reset([] { g_note.reset(); });

void wait_note(const std::string& text) {
    if (!g_note) g_note.emplace(kNoteCol, kNoteRow);
    g_note->show(text);
}

// An Esc: looked at without taking it, or every waiting key taken (an extended key
// with its scan code) until an Esc.
bool cancel_requested(bool take_keys) {
    if (!take_keys) return kbhit() && (bioskey(1) & 0xFF) == mkey::kEsc;
    while (kbhit()) {
        const int ch = getch();
        if (ch == 0)
            getch();  // scan code of an extended key
        else if (ch == mkey::kEsc)
            return true;
    }
    return false;
}

void say(const std::string& text, platform::OperatorHooks::Say how) {
    using Say = platform::OperatorHooks::Say;
    switch (how) {
    case Say::kForASecond: message(kBoxCol, kBoxRow, text.c_str()); break;
    case Say::kUntilKey: message2(kBoxCol, kBoxRow, text.c_str()); break;
    case Say::kOverTheScreen: {
        text_info info;
        gettextinfo(&info);
        message(kBoxCol, kBoxRow, text.c_str());
        window(info.winleft, info.wintop, info.winright, info.winbottom);
        textattr(info.attribute);
        gotoxy(info.curx, info.cury);
        break;
    }
    }
}

void tell(const std::string& text) { stdout_puts(text.c_str()); }

}  // namespace

void install_operator_hooks() {
    platform::OperatorHooks h;
    h.cancel_requested = cancel_requested;
    h.wait_note = wait_note;
    h.say = say;
    h.tell = tell;
    platform::set_operator_hooks(h);
}

}  // namespace screen
