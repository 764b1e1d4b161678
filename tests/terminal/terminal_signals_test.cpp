// The ending signals of the terminal front end: a second one on the heels of the
// first, and one that comes while the program ends, leave the orderly end to run.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>

#include "terminal/terminal_signals.h"

namespace {

namespace ts = platform::term_signals;

// Runs body in a child process (a handler that ends the process ends only the
// child); the child's exit status.
int in_child(const std::function<int()>& body) {
    const pid_t pid = fork();
    if (pid == 0) _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 200 + WTERMSIG(status);
}

TEST(TerminalSignals, ASecondSignalSoonAfterTheFirstAndOneDuringTheEndAreTheSameRequest) {
    const int status = in_child([] {
        ts::install();
        // A closing terminal: SIGHUP from the emulator and from the kernel.
        raise(SIGHUP);
        raise(SIGHUP);
        raise(SIGTERM);
        if (ts::take_signal() != SIGHUP) return 1;
        if (ts::take_signal() != 0) return 2;
        // The end has begun: a hang-up now changes nothing.
        ts::uninstall();
        raise(SIGHUP);
        raise(SIGTERM);
        return 0;
    });
    EXPECT_EQ(status, 0) << "1, 2: the signal taken; 129 or 143: the process ended by the handler; 2xx: by the signal";
}

}  // namespace
