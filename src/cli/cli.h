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

}  // namespace cli
