// Start-up, the main menu loop and the dispatch table.
#include "shell/dispatch.h"

#include <algorithm>
#include <string>
#include <vector>

#include "alignment/adjust_screens.h"
#include "alignment/commands.h"
#include "editors/editors.h"
#include "eeprom/ddc2421.h"
#include "eeprom/maintenance.h"
#include "eeprom/memory_tools.h"
#include "journal/journal.h"
#include "journal/station_models.h"
#include "link/transport.h"
#include "link/port_lines.h"
#include "editors/model_list.h"
#include "model/model_files.h"
#include "console/conio.h"
#include "process/reset.h"
#include "screen/key_help.h"
#include "screen/key_reader.h"
#include "screen/screen.h"
#include "shell/menus.h"
#include "shell/program.h"
#include "shell/units.h"

const char* const Main_menu[6] = {" DIST. ADJ ", " COLOR ADJ ", "  COMMAND  ",
                                  "   EDIT    ", "  EEPROM   ", "   QUIT    "};
const char* const Fosadj[3] = {" FOS.  ADJ ", "  BALANCE  ", " CTRL  PWM "};
const char* const Coloradj[3] = {" DRIVE ADJ ", " BIAS  ADJ ", " LUMINANCE "};
const char* const Control[9] = {"PRESET START", "PRESET  EXIT", "CTRL uPC1888",
                                "CTRL PRE AMP", "CLEAR USERMD", "AUTO KEYFUNC",
                                "SELF  RASTER", "  TV_MODE   ", "  DEGAUSS   "};
const char* const Edit_Menu[9] = {" MODEL SAVE ", " MODEL SEL. ", " MODE INFO  ",
                                  "  DEFAULT   ", " COLOR INFO ", " EDID  INFO ",
                                  " ADJ.  INFO ", "uPC1888 INFO", "TDA4887 INFO"};
const char* const Eeprom_cls[9] = {" ALL  CLEAR ", " WRITE 2421 ", " READ  2421 ",
                                   "  KT5 2AB   ", " WRITE EDID ", " READ EEP 1 ",
                                   " Read EEP 2 ", "  READ RAM  ", "  INIT EEP  "};
const char* const Quit[1] = {"  QUIT  "};

int16_t choicem = 0;
int16_t choice0 = 0, choice1 = 0, choice2 = 0, choice3 = 0, choice4 = 0, choice5 = 0;

namespace {

// Entry operations are called without arguments; a result, where one has one, is not
// looked at.
template <auto Operation>
void run() {
    Operation();
}

// MODEL SAVE and MODEL SEL. in the journal: the model file made current, when one was.
template <auto Operation>
void run_model(const char* event, const char* outcome) {
    const unsigned before = work_name_changes;
    Operation();
    if (work_name_changes != before) journal::record(event, model_file_of(workname), outcome);
}

void model_save_entry() { run_model<create_model>("model-save", "saved"); }
// With the line's model repository, the list shows the released models as they are
// now; the model in use is read again when its file was replaced, so that the station
// goes on with the released version whether or not another model is chosen.
void model_select_entry() {
    if (journal::take_released_models()) data_read(model_file_of(workname).c_str());
    run_model<change_model>("model-select", "selected");
}

}  // namespace

DispatchEntry dispatch_table[kDispatchEntries] = {
    {1, 0, {2, 0}, run<fos_adj>, "fos_adj"},
    {1, 1, {1, 0}, run<balance1_adj>, "balance1_adj"},
    {1, 2, {1, 0}, run<balance2_adj>, "balance2_adj"},
    {2, 0, {2, 0}, run<drive_adj>, "drive_adj"},
    {2, 1, {1, 0}, run<bias_adj>, "bias_adj"},
    {2, 2, {1, 0}, run<luminance_adj>, "luminance_adj"},
    {3, 0, {3, 0}, run<adj_start>, "adj_start"},
    {3, 1, {3, 0}, run<adj_exit>, "adj_exit"},
    {3, 2, {3, 0}, run<ctrl_tda4856>, "ctrl_tda4856"},
    {3, 3, {3, 0}, run<ctrl_preAmp>, "ctrl_preAmp"},
    {3, 4, {3, 0}, run<user_clr>, "user_clr"},
    {3, 5, {3, 0}, run<auto_keyfunc>, "auto_keyfunc"},
    {3, 6, {3, 0}, run<self_ras>, "self_ras"},
    {3, 7, {3, 0}, run<TV_mode>, "TV_mode"},
    {3, 8, {1, 0}, run<degauss_adj>, "degauss_adj"},
    {4, 0, {3, 14}, model_save_entry, "create_model"},
    {4, 1, {3, 13}, model_select_entry, "change_model"},
    {4, 2, {3, 7}, run<mode_info>, "mode_info"},
    {4, 3, {3, 7}, run<default_info>, "default_info"},
    {4, 4, {3, 7}, run<color_info>, "color_info"},
    {4, 5, {3, 7}, run<edid_info>, "edid_info"},
    {4, 6, {3, 7}, run<adj_info>, "adj_info"},
    {4, 7, {3, 7}, run<TDA4856_info>, "TDA4856_info"},
    {4, 8, {3, 7}, run<M52742_info>, "M52742_info"},
    {5, 0, {4, 3}, run<eeprom_clr>, "eeprom_clr"},
    {5, 1, {4, 0}, run<write_2421>, "write_2421"},
    {5, 2, {4, 3}, run<read_2421>, "read_2421"},
    {5, 3, {4, 3}, run<kt5_2ab>, "kt5_2ab"},
    {5, 4, {4, 3}, run<kt5_edid>, "kt5_edid"},
    {5, 5, {4, 3}, run<kt5_eeprom1>, "kt5_eeprom1"},
    {5, 6, {4, 3}, run<kt5_eeprom2>, "kt5_eeprom2"},
    {5, 7, {4, 3}, run<kt5_ramdata>, "kt5_ramdata"},
    {5, 8, {4, 3}, run<init_eep>, "init_eep"},
    {6, 0, {9, 0}, run<exit_main>, "exit_main"},
};

namespace {

platform::StartValues dispatch_start_values(dispatch_table, choicem, choice0, choice1, choice2, choice3, choice4, choice5);

// The help number shown in the EDIT and EEPROM drop-downs for every result, before
// the item's own.
int lead_help(int menu) {
    if (menu == 4) return 3;
    if (menu == 5) return 4;
    return 0;
}

void store_choice(int menu, int16_t r) {
    int16_t* const choices[] = {&choice0, &choice1, &choice2, &choice3, &choice4, &choice5};
    *choices[menu - 1] = r;
}

}  // namespace


void make_menus() {
    MakeMenu(0, Main_menu, "dceq", 6, 2, 1, 1);
    MakeMenu(1, Fosadj, "ftba", 3, 1, 3, 1);
    MakeMenu(2, Coloradj, "dbca", 3, 14, 3, 1);
    MakeMenu(3, Control, "selu", 9, 27, 3, 1);
    MakeMenu(4, Edit_Menu, "mdsrcea", 9, 40, 3, 1);
    MakeMenu(5, Eeprom_cls, "a26b", 9, 52, 3, 1);
    MakeMenu(6, Quit, "q", 1, 67, 3, 1);
}

void dispatch(int menu, int item) {
    for (const DispatchEntry& e : dispatch_table) {
        if (e.menu != menu || e.item != item) continue;
        // Everything but EDIT and QUIT works on the monitor under test: with --units,
        // its serial number first.
        if (menu != 4 && menu != 6 && !unit_ready()) return;
        for (int h : e.help)
            if (h != 0) gethelp(h);
        if (e.operation != nullptr) e.operation();
        show_unit();  // WRITE EDID may have ended the unit
        note_recording_problem();
        return;
    }
    // A hot-key position past the last item runs nothing.
    if (lead_help(menu) != 0) gethelp(lead_help(menu));
}

namespace {
bool recording_problem_shown = false;
platform::StartValues recording_start(recording_problem_shown);
}  // namespace

void note_recording_problem() {
    if (recording_problem_shown || i2c::transport().recording_problem().empty()) return;
    recording_problem_shown = true;
    message2(20, 10, " Can't Write Bus Recording ");
}

void demo_column() {
    choicem = Mpulldown();
    const int n = choicem + 1;
    if (n < 1 || n > 6) return;
    for (;;) {
        const int16_t r = pulldown(n);
        store_choice(n, r);
        if (r == -1) {
            RestoreVideo(n);
            return;
        }
        dispatch(n, r);
    }
}

void Demo() {
    Cls();
    SizeCursor(1, 0);
    box(1, 7, 0, 4, 78, 21);
    GotoXY(0, 0);
    if (journal::units()) {
        // The operator over the main screen, once, before anything else.
        MDrawBorder();
        MDisplayMenu();
        ask_operator();
    }
    for (;;) demo_column();
}

namespace {

// The words of text on rows of at most width characters; a word longer than a row
// (a long device path) is cut where the row ends.
std::vector<std::string> wrap_words(const std::string& text, size_t width) {
    std::vector<std::string> rows;
    std::string row;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        size_t end = text.find(' ', i);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(i, end - i);
        i = end;
        while (!word.empty()) {
            const size_t room = row.empty() ? width : (row.size() + 1 < width ? width - row.size() - 1 : 0);
            if (word.size() <= room) {
                row += (row.empty() ? "" : " ") + word;
                break;
            }
            if (!row.empty()) {
                rows.push_back(row);
                row.clear();
                continue;
            }
            rows.push_back(word.substr(0, width));
            word.erase(0, width);
        }
    }
    if (!row.empty()) rows.push_back(row);
    return rows;
}

// A port or I2C adapter that could not be opened is said at start, with the reason
// and the remedy, until a key; the program then runs as it would, every bus
// transfer failing. Both are wrapped onto as many rows as they take, and the box
// grows downwards to hold them (upwards too once it reaches the work area's foot).
void port_note() {
    const std::string trouble = i2c::transport().open_problem();
    if (trouble.empty()) return;
    const size_t nl = trouble.find('\n');
    constexpr int kLeft = 6, kRight = 75;  // 1-based
    constexpr size_t kWidth = kRight - kLeft - 3;
    std::vector<std::string> lines = wrap_words(trouble.substr(0, nl), kWidth);
    if (nl != std::string::npos)
        for (std::string& l : wrap_words(trouble.substr(nl + 1), kWidth)) lines.push_back(std::move(l));
    // Title, a blank row, the text, a blank row, two rows of advice: between frame rows.
    constexpr int kMaxLines = 25 - 2 - 6;
    if (lines.size() > kMaxLines) lines.resize(kMaxLines);
    const int n = static_cast<int>(lines.size());
    int top = 9;
    if (top + n + 5 > 22) top = std::max(2, 22 - n - 5);
    const int bottom = top + n + 5;
    window(1, 1, 80, 25);
    box(15, 4, kLeft - 1, top - 1, kRight - 1, bottom - 1);
    textattr(0x4F);
    const std::string title =
        i2c::transport().port_lines() ? " The parallel port cannot be used " : " The I2C adapter cannot be used ";
    gotoxy(kLeft + (kRight - kLeft + 1 - static_cast<int>(title.size())) / 2, top);
    cputs(title.c_str());
    for (int i = 0; i < n; ++i) {
        gotoxy(kLeft + 2, top + 2 + i);
        cputs(lines[static_cast<size_t>(i)].c_str());
    }
    gotoxy(kLeft + 2, bottom - 2);
    cputs("Nothing on the bus can answer until this is put right.");
    gotoxy(kLeft + 2, bottom - 1);
    cputs("Press any key.");
    wait_any_key();
}

}  // namespace

void program_main() {
    SetSegment();
    make_menus();
    // The released models first, so that the station starts on them.
    journal::take_released_models();
    model_set(0);
    port_chk();
    port_note();
    Demo();
}
