// The hook run while the program waits for a key.
#include "process/wait_hook.h"

#include <atomic>

#include "process/reset.h"

namespace platform {

namespace {
void (*g_wait_hook)() = nullptr;
bool g_running = false;
StartValues wait_hook_start_values(g_wait_hook, g_running);
}  // namespace

void set_wait_hook(void (*fn)()) { g_wait_hook = fn; }

namespace {
std::atomic<void (*)()> g_waker{nullptr};
}  // namespace

void set_wait_waker(void (*fn)()) { g_waker.store(fn); }

void wake_wait() {
    if (void (*fn)() = g_waker.load()) fn();
}

void run_wait_hook() {
    if (!g_wait_hook || g_running) return;
    g_running = true;
    try {
        g_wait_hook();
    } catch (...) {
        g_running = false;
        throw;
    }
    g_running = false;
}

}  // namespace platform
