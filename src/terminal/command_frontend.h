// The front end of the commands that use the bus: no screen and no keys. While it
// is set, SIGINT, SIGTERM and SIGHUP end the command as they end the screens: at
// its next pause or look at the keyboard (never inside a line change), by a
// ProgramExit with 128 + the signal, so that the bus is let go on the way out.
#pragma once

#include "process/frontend.h"

namespace platform {

class CommandFrontend final : public Frontend {
public:
    // Installs the handlers; the destructor puts back the ones before.
    CommandFrontend();
    ~CommandFrontend() override;
    CommandFrontend(const CommandFrontend&) = delete;
    CommandFrontend& operator=(const CommandFrontend&) = delete;

    int video_mode() override { return 1; }
    void present() override { check_signal(); }
    void poll_input() override { check_signal(); }
    void wait_input() override;
    void bell() override {}
    void tone(unsigned, unsigned) override {}
    void shutdown() override {}

    // Throws the ProgramExit of an ending signal that has arrived.
    void check_signal();
};

}  // namespace platform
