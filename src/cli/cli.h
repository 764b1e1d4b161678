// The program's entry below main: `iicadj COMMAND ...` runs a command that needs no
// terminal, anything else is the interactive program `iicadj [OPTION]...`.
#pragma once
#include <string>

namespace cli {

struct Settings;

constexpr const char* kVersion = "iicadj 1.0.0";

// Exit codes of the commands.
constexpr int kDone = 0;       // done
constexpr int kRefused = 1;    // the bus or the monitor said no
constexpr int kBadUsage = 2;   // bad usage, or a file that cannot be used

int run(int argc, char** argv);

// The whole usage of the program (the text of --help).
std::string usage();

// The interactive program with its screens (program.cpp).
int run_program(const Settings& s);

// The station journal of the program or of a command (journal_command.cpp): started
// unless --no-journal, with the command's name and the model file it was given with
// its SHA-256 (all empty for the screens, whose events name the record in use);
// finished with the exit code, what could not be written said on standard error.
void start_journal(const Settings& s, const std::string& command, const std::string& model_file,
                   const std::string& model_sha256 = "");
void finish_journal(int exit_code);

}  // namespace cli
