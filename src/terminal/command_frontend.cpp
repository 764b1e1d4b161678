// The front end of the commands: no screen, no keys, the ending signals answered.
#include "terminal/command_frontend.h"

#include <stdexcept>

#include "process/exit.h"
#include "terminal/terminal_signals.h"

namespace platform {

CommandFrontend::CommandFrontend() { term_signals::install(); }

CommandFrontend::~CommandFrontend() { term_signals::uninstall(); }

void CommandFrontend::wait_input() {
    check_signal();
    throw std::runtime_error("a command reads no keys");
}

void CommandFrontend::check_signal() {
    const int sig = term_signals::take_signal();
    if (sig != 0) throw ProgramExit{128 + sig, term_signals::ending_reason(sig)};
}

}  // namespace platform
