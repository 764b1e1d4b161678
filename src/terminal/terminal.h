// The terminal front end: the text memory painted on a real terminal through
// ncursesw, keys read from standard input and decoded into BIOS key codes (see
// key_decoder.h). Standard input that ends while the program runs ends it as a
// hang-up does.
//
// Nothing touches the terminal until the first paint or key read, so the video mode
// can be asked (and the program can end on it) with the terminal left exactly as it
// was. SIGINT, SIGTERM and SIGHUP are turned into an orderly end: the next paint or
// key wait puts the terminal back and ends the program with 128 + the signal.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "process/frontend.h"

namespace platform {

class TerminalFrontend final : public Frontend {
public:
    // title: what the terminal's title bar shows while the program runs (where the
    // terminal has one).
    explicit TerminalFrontend(std::string title = "iicadj");
    ~TerminalFrontend() override;
    TerminalFrontend(const TerminalFrontend&) = delete;
    TerminalFrontend& operator=(const TerminalFrontend&) = delete;

    // 3: a colour terminal of at least 80 x 25; 7: a monochrome one; 1: standard
    // output or standard input is not a terminal, or it is smaller than 80 x 25, or
    // its type is unknown.
    // Answered from the terminal description and the window size alone.
    int video_mode() override;
    // For mode 1: one line saying what the terminal lacks; empty otherwise.
    std::string video_problem();

    void present() override;
    void poll_input() override;
    void wait_input() override;
    void bell() override;
    void tone(unsigned hz, unsigned ms) override;
    // Put the terminal back as it was; safe to call more than once, and a no-op when
    // the terminal was never taken over.
    void shutdown() override;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// ---- Pieces of the front end that need no terminal (exposed for tests).

// Everything the file descriptor fd has now, without waiting, appended to *out;
// false once it has ended (end of file, a hang-up, an error), whatever it gave
// before.
bool read_available(int fd, std::string* out);

// What the video mode is decided on.
struct TerminalFacts {
    bool is_tty = false;  // standard output is a terminal
    bool known = false;   // the terminal type has a description
    std::string term;     // TERM
    int rows = 0;
    int cols = 0;
    int colours = 0;      // colours the terminal has (0 or less: none)
    bool addressable = true;  // the cursor can be put anywhere (a "dumb" terminal cannot)
    bool input_tty = true;    // standard input is a terminal (the keyboard)
};
// The video mode for those facts; for mode 1, *why gets one line saying what the
// terminal lacks.
int video_mode_for(const TerminalFacts& facts, std::string* why);

}  // namespace platform
