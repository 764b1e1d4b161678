// Work that is done while the program waits for a key: the front ends call
// run_wait_hook after painting and before they block, never inside a bus transfer
// or a pause. The platform does not know what the work is. A hook may look for keys
// (key_available); a key it takes in ends the wait.
#pragma once

namespace platform {

// One hook at a time; nullptr removes it.
void set_wait_hook(void (*fn)());
// From any thread: something the hook would show has changed (a journal server
// failed while the program waits); the front end's wait in progress runs the hook
// again. The front end gives the waker (nullptr: none); it must be safe from any thread.
void set_wait_waker(void (*fn)());
void wake_wait();
// Runs the hook, if any. A hook that itself waits (a note on the screen) does not
// run the hook again.
void run_wait_hook();

}  // namespace platform
