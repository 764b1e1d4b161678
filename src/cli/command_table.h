// The table of commands: `iicadj WORD [ACTION] ARGUMENT... [OPTION]...`.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace cli {

struct Settings;

struct Command {
    const char* word;     // "model"
    const char* action;   // "show", or nullptr for a command of one word
    const char* args;     // the arguments in the usage: "FILE.SFD"
    int nargs;            // how many arguments it takes
    unsigned groups;      // its options (OptionGroup bits; --help always)
    const char* summary;  // one line of the usage
    int (*run)(const Settings& s);
    int optional_args = 0;  // how many more it may take (an export's output file)
};

const std::vector<Command>& commands();

// The rows of each group of commands, in the order of the usage.
void add_model_commands(std::vector<Command>& t);   // model_commands.cpp
void add_bus_commands(std::vector<Command>& t);     // bus_commands.cpp
void add_journal_commands(std::vector<Command>& t); // journal_command.cpp
void add_scan_command(std::vector<Command>& t);     // scan.cpp
void add_report_command(std::vector<Command>& t);   // report_command.cpp
void add_repo_commands(std::vector<Command>& t);    // repo_commands.cpp

// What a terminal shows of a stored text: control characters (another station's, or
// a hand-edited row's) as '?', so that no escape sequence reaches the terminal.
std::string shown(const std::string& s);

// What a listing or the report says of a journal file that is not there.
std::string no_journal_file(const std::string& path);

// The scan on the bus in use (i2c::transport()): what it prints, and its exit code. held:
// per address, the kernel driver that holds it (shown UU, not offered anything), or
// empty.
int scan_bus(const std::array<std::string, 128>& held = {});

// `vcp` and `edid write` on the bus in use, once it is open and the journal started:
// what they print, their journal events and their exit code. The EDID block is the
// 128 bytes to write; the wait is how long the monitor may take to answer.
int vcp_on_bus(unsigned char code, unsigned char value);
int edid_write_on_bus(const uint8_t sent[128], long long wait_ms);

}  // namespace cli
