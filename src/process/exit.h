// Ending the program. program_exit puts the terminal back and unwinds to main by
// throwing ProgramExit, which main turns into the exit code (tests catch it).
#pragma once

namespace platform {

struct ProgramExit {
    int code;
    // Why, for standard error when it is not the program's own choice ("ended by
    // SIGTERM"); nullptr otherwise.
    const char* why = nullptr;
};

[[noreturn]] void program_exit(int code);

}  // namespace platform
