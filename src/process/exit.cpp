// program_exit and the exit code it carries to main.
#include "process/exit.h"

#include "process/frontend.h"

namespace platform {

void program_exit(int code) {
    frontend().shutdown();
    throw ProgramExit{code};
}

}  // namespace platform
