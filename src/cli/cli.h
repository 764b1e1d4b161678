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
// Of the program and the commands alike: the work ended well (QUIT, or a command
// done), but a file it was asked to keep (the --sim-state file, the --trace or --vcd
// recording, the journal's events) could not be written whole.
constexpr int kNotWritten = 4;

// The exit code of an end (good: the code of a good end) once a file it was to
// write was lost: a good end becomes kNotWritten; any other keeps its code, which
// says more (the monitor said no, a signal).
constexpr int lost_files(int code, int good) { return code == good ? kNotWritten : code; }

int run(int argc, char** argv);

// The whole usage of the program (the text of --help).
std::string usage();

// The interactive program with its screens (interactive.cpp).
int run_program(const Settings& s);

// The station journal of the program or of a command (journal_command.cpp): started
// unless --no-journal, with the command's name and the model file it was given with
// its SHA-256 (all empty for the screens, whose events name the record in use);
// finished with the exit code, what could not be written said on standard error.
// Returns the code to end with: the given one, or code_if_lost when events could not
// be written (the session's end says that one).
void start_journal(const Settings& s, const std::string& command, const std::string& model_file,
                   const std::string& model_sha256 = "");
int finish_journal(int exit_code, int code_if_lost);

}  // namespace cli
