// SIGINT, SIGTERM and SIGHUP as an orderly end, and SIGWINCH as a repaint, for the
// terminal front end. The handler only records the signal and wakes the front end's
// wait through a pipe; the front end ends the program at its next paint or wait. A
// second ending signal before that is the same request while it comes within two
// seconds of the first (a closing terminal hangs up twice); later, the program is
// stuck elsewhere: the handler writes the restore sequence, puts the terminal modes
// back directly, lets the port go (the abrupt-end hook) and ends the process.
// The commands use the same handlers without a terminal.
#pragma once
#include <string>

namespace platform::term_signals {

// Keep the terminal modes of standard input, open the wake pipe and install the
// handlers (before the terminal library starts, so that it leaves these signals to us).
void install();
// What the second-signal path writes to standard output (at most 255 bytes kept).
void set_restore_sequence(const std::string& seq);
// SIGWINCH's handler as it was before install; the pipe closed. The ending signals
// stay caught: the program is ending, and a hang-up that comes while it writes its
// last files (the journal's end, the state file) does not cut them short, unless
// that has taken two seconds already (then it ends the process as above).
void uninstall();

// The ending signal that arrived, or 0; taking it clears it.
int take_signal();
// What an ending signal is said as: "ended by SIGTERM".
const char* ending_reason(int sig);
// Whether the window changed size since the last take_resize (which clears it).
bool resize_pending();
bool take_resize();
// A resize noticed elsewhere.
void note_resize();

// Wakes the front end's wait from another thread; take_hook_wake says whether that
// was asked since it was last taken.
void wake_for_hook();
bool take_hook_wake();

// The read end of the wake pipe (-1 when there is none), and emptying it.
int wake_fd();
void drain_wake();

}  // namespace platform::term_signals
