// The main menu loop and the dispatch table: every (drop-down, item) with the key
// help numbers shown before its operation and the operation itself.
#pragma once
#include <cstdint>

// The item texts of the seven menus (0 = main bar, c + 1 = drop-down of column c).
extern const char* const Main_menu[6];
extern const char* const Fosadj[3];
extern const char* const Coloradj[3];
extern const char* const Control[9];
extern const char* const Edit_Menu[9];
extern const char* const Eeprom_cls[9];
extern const char* const Quit[1];

// Results of the main loop: the main-bar column, and the last result of drop-downs
// 1 to 6 (item number or hot-key position, -1 when left).
extern int16_t choicem;
extern int16_t choice0, choice1, choice2, choice3, choice4, choice5;

struct DispatchEntry {
    int menu;      // drop-down 1 to 6
    int item;      // item number within it
    int help[2];   // key help numbers shown first, in order (0 = none)
    void (*operation)();  // nullptr: nothing runs
    const char* name;     // the entry operation this item runs
};

constexpr int kDispatchEntries = 34;
// The program's fixed table; tests may put their own operation into an entry (the next
// program-start reset puts the table back).
extern DispatchEntry dispatch_table[kDispatchEntries];

// MakeMenu for menus 0 to 6.
void make_menus();
// Shows the help numbers of (menu, item) and runs its operation, if any; then
// note_recording_problem.
void dispatch(int menu, int item);
// A bus recording (trace or VCD) that could no longer be written is said once, until
// a key, at the message position: " Can't Write Bus Recording ". The reason is said
// on standard error when the program ends.
void note_recording_problem();
// One pass of the main loop: a column chosen at the main bar, then its drop-down,
// running the chosen entries, until the drop-down is left (its area restored).
void demo_column();
// The main menu loop: draws the main screen and never returns.
[[noreturn]] void Demo();
