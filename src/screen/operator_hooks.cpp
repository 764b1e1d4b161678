// The screen's side of the operator hooks: notes of waits drawn over the screen and
// put back, Esc looked for or taken, message boxes, plain words at the cursor.
#include "screen/operator_hooks.h"

#include <cctype>
#include <optional>
#include <string>

#include "console/conio.h"
#include "console/keyboard.h"
#include "console/keys.h"
#include "process/operator.h"
#include "process/reset.h"
#include "screen/screen.h"

namespace screen {

namespace {

// The message position of a wait's note.
constexpr int kNoteCol = 21;
constexpr int kNoteRow = 11;
// The row of a message box.
constexpr int kBoxRow = 10;

// The note of a wait while it is shown.
std::optional<RowNote> g_note;
const platform::StateReset note_reset([] { g_note.reset(); });

// The note stands at column 21 of the screen's 80: what is left for the reason.
constexpr size_t kNoteRoom = 80 - kNoteCol + 1;

// A bus's reason in the room a note has on its row. The whole reason is on the bus
// panel and on standard error; the note leaves out the device a kernel adapter names
// first (the title names it too) and, where the room is short, a hint in brackets,
// and cuts what is still too long at a word's end.
std::string short_reason(std::string r, size_t room) {
    const size_t colon = r.find(": ");
    if (!r.empty() && r[0] == '/' && colon != std::string::npos) r.erase(0, colon + 2);
    const size_t hint = r.find(" (");
    if (r.size() > room && hint != std::string::npos) r.erase(hint);
    if (r.size() > room) {
        const size_t blank = r.rfind(' ', room);
        r.erase(blank != std::string::npos && blank > 0 ? blank : room);
    }
    return r;
}

void wait_note(const platform::WaitCause& cause) {
    if (!g_note) g_note.emplace(kNoteCol, kNoteRow);
    g_note->show(wait_note_text(cause));
}

// An Esc: looked at without taking it, or every waiting key taken (an extended key
// with its scan code) until an Esc.
bool cancel_requested(bool take_keys) {
    if (!take_keys) return kbhit() && platform::char_of(bioskey(1)) == platform::kCharEsc;
    while (kbhit()) {
        const int ch = getch();
        if (ch == 0)
            getch();  // scan code of an extended key
        else if (ch == platform::kCharEsc)
            return true;
    }
    return false;
}

void say(const std::string& text, const platform::OperatorHooks::Say& how) {
    text_info info;
    gettextinfo(&info);
    if (how.until_key)
        message2(how.col, kBoxRow, text.c_str());
    else if (how.gives_way)
        passing_message(how.col, kBoxRow, text.c_str());
    else
        message(how.col, kBoxRow, text.c_str());
    if (!how.keep_screen) return;
    window(info.winleft, info.wintop, info.winright, info.winbottom);
    textattr(info.attribute);
    gotoxy(info.curx, info.cury);
}

void tell(const std::string& text) { stdout_puts(text.c_str()); }

// The work name at its place in the title line, whatever window is in use.
void work_name(const std::string& name) {
    text_info ti;
    gettextinfo(&ti);
    const bool full = ti.winleft == 1 && ti.wintop == 1 && ti.winright == 80 && ti.winbottom == 25;
    if (!full) window(1, 1, 80, 25);
    GotoXY(45, 0);
    textattr(0x75);
    cprintf("%12s", name.c_str());
    if (!full) window(ti.winleft, ti.wintop, ti.winright, ti.winbottom);
}

bool key_waiting() { return platform::key_available(); }

}  // namespace

std::string wait_note_text(const platform::WaitCause& cause) {
    using Kind = platform::WaitCause::Kind;
    const std::string tail = " - Esc cancels ";
    switch (cause.kind) {
    case Kind::kNone: return {};
    case Kind::kSilent: break;
    case Kind::kRefused: return " Monitor refuses the command" + tail;
    case Kind::kNoAdapter: {
        // "no adapter on the port", "no I2C adapter": said as it is, capitalised.
        std::string text = cause.reason;
        if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
        return " " + text + tail;
    }
    // A reason the notes word in full, however long: the note starts further left to
    // fit.
    case Kind::kEveryAddress: return " Bus fault: " + cause.reason + tail;
    case Kind::kBusFault: {
        const std::string head = " Bus fault: ";
        return head + short_reason(cause.reason, kNoteRoom - head.size() - tail.size()) + tail;
    }
    }
    return " Monitor does not answer" + tail;
}

void install_operator_hooks() {
    platform::OperatorHooks h;
    h.cancel_requested = cancel_requested;
    h.wait_note = wait_note;
    h.say = say;
    h.tell = tell;
    h.work_name = work_name;
    h.key_waiting = key_waiting;
    platform::set_operator_hooks(h);
}

}  // namespace screen
