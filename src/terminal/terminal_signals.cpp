// The ending signals and SIGWINCH for the terminal front end, and the terminal
// put back from the handler.
#include "terminal/terminal_signals.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

#include "process/abrupt_end.h"

namespace platform::term_signals {

namespace {

volatile sig_atomic_t g_signal = 0;
volatile sig_atomic_t g_winch = 0;
// Set once the terminal is back: the program is ending and writes its last files.
volatile sig_atomic_t g_ending = 0;
// When the pending ending signal came, or the ending began (monotonic clock, tenths
// of a second).
volatile sig_atomic_t g_signal_at = 0;
int g_pipe[2] = {-1, -1};
termios g_saved_modes{};
bool g_have_modes = false;
char g_restore_seq[256];
size_t g_restore_len = 0;

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGWINCH};
constexpr size_t kSignalCount = sizeof kSignals / sizeof kSignals[0];
struct sigaction g_old_actions[kSignalCount] {};
bool g_installed = false;
bool g_old_kept = false;

// A second ending signal this soon after the first is the same request: a terminal
// that closes hangs up its programs once itself and once through its emulator.
constexpr long kStuckTenths = 20;

long monotonic_tenths() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long>(ts.tv_sec) * 10 + ts.tv_nsec / 100000000;
}

void on_signal(int sig) {
    const int saved_errno = errno;
    if (sig == SIGWINCH) {
        g_winch = 1;
    } else {
        // Once the end is under way a signal is the same request as the one that
        // began it (or as QUIT): the end goes on writing what it must, unless it
        // has been stuck at that for as long.
        if (g_signal != 0 || g_ending) {
            if (monotonic_tenths() - g_signal_at < kStuckTenths) {
                errno = saved_errno;
                return;
            }
            if (g_restore_len) {
                ssize_t r = write(STDOUT_FILENO, g_restore_seq, g_restore_len);
                (void)r;
            }
            if (g_have_modes) tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_modes);
            run_abrupt_end_hook();
            _exit(128 + sig);
        }
        g_signal_at = static_cast<sig_atomic_t>(monotonic_tenths());
        g_signal = sig;
    }
    if (g_pipe[1] >= 0) {
        const char b = 1;
        ssize_t r = write(g_pipe[1], &b, 1);
        (void)r;
    }
    errno = saved_errno;
}

}  // namespace

void install() {
    if (g_installed) return;
    g_installed = true;
    g_ending = 0;
    if (tcgetattr(STDIN_FILENO, &g_saved_modes) == 0) g_have_modes = true;
    if (pipe(g_pipe) == 0) {
        for (int fd : g_pipe) {
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
            fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
    }
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    for (size_t i = 0; i < kSignalCount; ++i) {
        // The ending signals stay caught after an uninstall: their old handlers are
        // the ones taken the first time.
        struct sigaction old {};
        sigaction(kSignals[i], &sa, &old);
        if (kSignals[i] == SIGWINCH || !g_old_kept) g_old_actions[i] = old;
    }
    g_old_kept = true;
}

void set_restore_sequence(const std::string& seq) {
    const size_t len = seq.size() < sizeof g_restore_seq ? seq.size() : sizeof g_restore_seq - 1;
    g_restore_len = 0;
    std::memcpy(g_restore_seq, seq.data(), len);
    g_restore_len = len;
}

void uninstall() {
    if (!g_installed) return;
    g_installed = false;
    g_signal_at = static_cast<sig_atomic_t>(monotonic_tenths());
    g_ending = 1;
    for (size_t i = 0; i < kSignalCount; ++i)
        if (kSignals[i] == SIGWINCH) sigaction(kSignals[i], &g_old_actions[i], nullptr);
    g_restore_len = 0;
    for (int& fd : g_pipe) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
}

int take_signal() {
    const int sig = g_signal;
    g_signal = 0;
    return sig;
}

const char* ending_reason(int sig) {
    switch (sig) {
    case SIGINT: return "ended by SIGINT";
    case SIGTERM: return "ended by SIGTERM";
    case SIGHUP: return "ended by SIGHUP";
    default: return "ended by a signal";
    }
}

bool resize_pending() { return g_winch != 0; }

bool take_resize() {
    if (g_winch == 0) return false;
    g_winch = 0;
    return true;
}

void note_resize() { g_winch = 1; }

namespace {
std::atomic<bool> g_hook_wake{false};
}  // namespace

void wake_for_hook() {
    g_hook_wake.store(true);
    const int fd = g_pipe[1];
    if (fd >= 0) {
        const char b = 1;
        ssize_t r = write(fd, &b, 1);
        (void)r;
    }
}

bool take_hook_wake() { return g_hook_wake.exchange(false); }

int wake_fd() { return g_pipe[0]; }

void drain_wake() {
    if (g_pipe[0] < 0) return;
    char buf[64];
    while (read(g_pipe[0], buf, sizeof buf) > 0) {
    }
}

}  // namespace platform::term_signals
