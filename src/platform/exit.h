// Ending the program. program_exit puts the terminal back and unwinds to main by
// throwing ProgramExit, which main turns into the exit code (tests catch it).
#pragma once

namespace platform {

struct ProgramExit {
    int code;
};

[[noreturn]] void program_exit(int code);

}  // namespace platform
