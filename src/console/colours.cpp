// CGA attributes mapped to the terminal's colours.
#include "console/colours.h"

namespace platform {

int cga_to_ansi(int cga) {
    static constexpr int kMap[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return kMap[cga & 7];
}

int colour_pairs_needed(ColourDepth depth) {
    switch (depth) {
    case ColourDepth::k16: return 8 * 16;
    case ColourDepth::k8: return 8 * 8;
    case ColourDepth::kMono: break;
    }
    return 0;
}

// Pair of foreground f (0-15 or 0-7) on background b (0-7) is b * n + f; pair 0 is the
// terminal's own default and cannot be set, so black on black is painted as a blank in
// grey on black (pair 7), which looks the same.
CellStyle cell_style(uint8_t attr, ColourDepth depth) {
    CellStyle s;
    const int fg = attr & 0x0F;
    const int bg = (attr >> 4) & 0x07;
    s.blink = (attr & 0x80) != 0;
    if (depth == ColourDepth::kMono) {
        s.fg = 7;
        s.bg = 0;
        s.bold = (fg & 8) != 0;
        s.underline = bg == 0 && (fg & 7) == 1;
        s.blank = bg == 0 && fg == 0;
        // What is lit shows in reverse, what sits on a dark background does not. The
        // dark backgrounds are black, blue, green and cyan: the screens' ordinary
        // cells (the menus and tables on blue, the model list on green). Lit are red,
        // magenta, brown and grey, the selections' and notes' backgrounds (the model
        // list's bar on red, the chosen drop-down item on magenta), and a black
        // character on green or cyan (a table's cursor cell; black on blue is a
        // table cell the cursor has left). A blinking cell is a selection too (the
        // main bar's and the drop-down's): not every terminal blinks, so it shows in
        // reverse as well.
        const bool lit = bg >= 4 || (bg >= 2 && fg == 0);
        s.reverse = !s.blank && (lit || s.blink);
        return s;
    }
    const bool sixteen = depth == ColourDepth::k16;
    s.bg = cga_to_ansi(bg);
    s.fg = cga_to_ansi(fg) + (sixteen && (fg & 8) ? 8 : 0);
    s.bold = !sixteen && (fg & 8) != 0;
    const int n = sixteen ? 16 : 8;
    s.pair = s.bg * n + s.fg;
    if (s.pair == 0) {
        s.pair = 7;
        s.fg = 7;
        if (s.bold) {
            // Dark grey on black: dimmed grey.
            s.bold = false;
            s.dim = true;
        } else {
            s.blank = true;
        }
    }
    return s;
}

}  // namespace platform
