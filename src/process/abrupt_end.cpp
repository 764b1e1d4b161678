// What is done when the process ends at once: the one hook the parallel-port device
// sets (the lines let go, the port released), run from a signal handler.
#include "process/abrupt_end.h"

#include <csignal>

namespace platform {

namespace {

// Written outside handlers only while no fatal signal can be running one.
volatile AbruptEndHook g_hook = nullptr;
volatile sig_atomic_t g_ran = 0;

constexpr int kFatal[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int kFatalCount = sizeof kFatal / sizeof kFatal[0];
struct sigaction g_old[kFatalCount] {};
bool g_installed = false;

void on_fatal(int sig, siginfo_t* info, void*) {
    run_abrupt_end_hook();
    for (int i = 0; i < kFatalCount; ++i)
        if (kFatal[i] == sig) sigaction(sig, &g_old[i], nullptr);
    // Sent (kill, raise, abort): sent again, now to what handled it before. A fault:
    // the instruction runs again on return and meets that handler itself, which
    // then sees the fault as it happened.
    if (info == nullptr || info->si_code <= 0) raise(sig);
}

}  // namespace

void set_abrupt_end_hook(AbruptEndHook hook) {
    g_hook = hook;
    g_ran = 0;
    if (hook && !g_installed) {
        struct sigaction sa {};
        sa.sa_sigaction = on_fatal;
        sa.sa_flags = SA_SIGINFO;
        sigemptyset(&sa.sa_mask);
        for (int i = 0; i < kFatalCount; ++i) sigaction(kFatal[i], &sa, &g_old[i]);
        g_installed = true;
    } else if (!hook && g_installed) {
        for (int i = 0; i < kFatalCount; ++i) sigaction(kFatal[i], &g_old[i], nullptr);
        g_installed = false;
    }
}

void run_abrupt_end_hook() {
    const AbruptEndHook hook = g_hook;
    if (!hook || g_ran) return;
    g_ran = 1;
    hook();
}

}  // namespace platform
