// The PC's text attributes as a terminal shows them: CGA colours in the terminal's
// order, with 16, 8 or no colours.
#pragma once
#include <cstdint>

namespace platform {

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
    bool reverse = false;  // monochrome: a lit background, or a blinking cell
    bool underline = false;  // monochrome: the underline attribute (blue on black)
    bool blank = false;  // the character cannot be seen (black on black): paint a blank
};
CellStyle cell_style(uint8_t attr, ColourDepth depth);
// The number of colour pairs cell_style uses at this depth (pairs 1 .. n-1).
int colour_pairs_needed(ColourDepth depth);

}  // namespace platform
