// Work that is done while the program waits for a key: the front ends call
// run_wait_hook after painting and before they block, never inside a bus transfer
// or a pause. The platform does not know what the work is. A hook may look for keys
// (key_available); a key it takes in ends the wait.
#pragma once

namespace platform {

// One hook at a time; nullptr removes it.
void set_wait_hook(void (*fn)());
// Runs the hook, if any. A hook that itself waits (a note on the screen) does not
// run the hook again.
void run_wait_hook();

}  // namespace platform
