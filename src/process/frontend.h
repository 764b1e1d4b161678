// A front end shows the text memory and delivers keys: the terminal (ncursesw) for
// the program, the headless one for tests.
#pragma once
#include <cstdint>

namespace platform {

class Frontend {
public:
    virtual ~Frontend() = default;
    // The BIOS video mode the display is in: 3 colour text 80 x 25, 7 monochrome
    // text, 1 when there is no 80 x 25 text screen.
    virtual int video_mode() = 0;
    // Paint the text memory (and the cursor).
    virtual void present() = 0;
    // Move any input that has arrived into the key queue without waiting.
    virtual void poll_input() = 0;
    // Block until at least one key is in the key queue, painting first.
    virtual void wait_input() = 0;
    // The bell character was written to the console.
    virtual void bell() = 0;
    // The speaker sounds hz for ms (the pause itself is the caller's).
    virtual void tone(unsigned hz, unsigned ms) = 0;
    // Put the terminal back as it was before the program started.
    virtual void shutdown() = 0;
};

// The front end in use; until one is set, a null front end that has no keys
// (waiting for one throws) and paints nothing.
Frontend& frontend();
void set_frontend(Frontend* f);

}  // namespace platform
