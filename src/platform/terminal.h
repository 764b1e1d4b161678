// The terminal front end: the text memory painted on a real terminal through
// ncursesw, keys decoded by ncurses and turned into BIOS key codes.
//
// Nothing touches the terminal until the first paint or key read, so the video mode
// can be asked (and the program can end on it) with the terminal left exactly as it
// was. SIGINT, SIGTERM and SIGHUP are turned into an orderly end: the next paint or
// key wait puts the terminal back and ends the program with 128 + the signal.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/frontend.h"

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
    // output is not a terminal, or it is smaller than 80 x 25, or its type is unknown.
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

// The Unicode character of a code page 437 byte, for all 256 codes (0 shows as a
// blank, 0xFF as a no-break space).
char32_t cp437_unicode(uint8_t ch);
// The code page 437 byte showing a Unicode character, or -1 when there is none.
int cp437_from_unicode(char32_t u);
// Where the locale cannot show Unicode: the terminal's alternate-character-set
// letter (as in the acsc capability: 'l' upper-left corner, 'q' horizontal line ...)
// for line drawing, shades, blocks and the few symbols that set has; 0 for others.
char cp437_acs(uint8_t ch);
// The nearest printable ASCII character.
char cp437_ascii(uint8_t ch);

// CGA colour number (0-7: black blue green cyan red magenta brown grey) to the
// terminal's (ANSI order: black red green yellow blue magenta cyan white).
int cga_to_ansi(int cga);

// How one attribute byte is shown.
enum class ColourDepth { kMono, k8, k16 };
struct CellStyle {
    int fg = 7;          // terminal colour number (0-15 with 16 colours, 0-7 otherwise)
    int bg = 0;          // terminal colour number 0-7
    int pair = 0;        // colour pair for fg on bg (0 on a monochrome terminal)
    bool bold = false;   // bright foreground on 8 colours, or intensity on monochrome
    bool dim = false;    // dark grey on black where no pair for it exists
    bool blink = false;  // attribute bit 7
    bool reverse = false;  // monochrome: a lit background
    bool underline = false;  // monochrome: the underline attribute (blue on black)
    bool blank = false;  // the character cannot be seen (black on black): paint a blank
};
CellStyle cell_style(uint8_t attr, ColourDepth depth);
// The number of colour pairs cell_style uses at this depth (pairs 1 .. n-1).
int colour_pairs_needed(ColourDepth depth);

// The ncurses function-key codes bios_key understands (the values of curses.h, which
// only the front end itself includes).
namespace curses_key {
constexpr int kDown = 0402, kUp = 0403, kLeft = 0404, kRight = 0405, kHome = 0406;
constexpr int kBackspace = 0407;
constexpr int kF0 = 0410;  // F n is kF0 + n
constexpr int kDelete = 0512, kInsert = 0513, kPgDn = 0522, kPgUp = 0523, kEnter = 0527;
constexpr int kA1 = 0534, kA3 = 0535, kB2 = 0536, kC1 = 0537, kC3 = 0540;  // keypad corners, centre
constexpr int kBackTab = 0541, kEnd = 0550;
}  // namespace curses_key

// A key as ncurses returned it (a function-key code when is_key_code, else a
// character) as a BIOS key code; 0 for keys the program does not know.
uint16_t bios_key(int code, bool is_key_code);

// What the video mode is decided on.
struct TerminalFacts {
    bool is_tty = false;  // standard output is a terminal
    bool known = false;   // the terminal type has a description
    std::string term;     // TERM
    int rows = 0;
    int cols = 0;
    int colours = 0;      // colours the terminal has (0 or less: none)
    bool addressable = true;  // the cursor can be put anywhere (a "dumb" terminal cannot)
};
// The video mode for those facts; for mode 1, *why gets one line saying what the
// terminal lacks.
int video_mode_for(const TerminalFacts& facts, std::string* why);

}  // namespace platform
