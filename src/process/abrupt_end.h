// What still has to happen when the process ends at once, without unwinding: a
// second ending signal while the first is not yet acted on, or a fatal signal (a
// crash, an abort). The parallel-port device sets one hook that lets the bus lines
// go and releases the port; it must be safe in a signal handler (system calls only).
#pragma once

namespace platform {

using AbruptEndHook = void (*)();

// Sets the hook (nullptr removes it). While one is set, SIGSEGV, SIGBUS, SIGILL,
// SIGFPE and SIGABRT run it first and then end the process as they would have.
void set_abrupt_end_hook(AbruptEndHook hook);
// Runs the hook once, if one is set; safe in a signal handler.
void run_abrupt_end_hook();

}  // namespace platform
