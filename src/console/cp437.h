// Code page 437, the PC's character set, as a terminal shows it: its Unicode
// characters, and what stands in for them where the locale cannot show Unicode.
#pragma once
#include <cstdint>
#include <string_view>

namespace platform {

// The Unicode character of a code page 437 byte, for all 256 codes (0 shows as a
// blank, 0xFF as a no-break space).
char32_t cp437_unicode(uint8_t ch);
// The code page 437 byte showing a Unicode character, or -1 when there is none.
int cp437_from_unicode(char32_t u);
// Where the locale cannot show Unicode: the alternate-character-set letter that
// shows it best (as in the acsc capability: 'l' upper-left corner, 'q' horizontal
// line, 'h' board of squares ...) for line drawing, light and medium shade, half
// blocks and the few symbols that set has; 0 for others. Double and single lines
// share their letters.
char cp437_acs(uint8_t ch);
// The nearest printable ASCII character; the three shades stay apart as ". : #".
char cp437_ascii(uint8_t ch);

// How a character is shown where the locale cannot show Unicode.
struct FallbackGlyph {
    char ch = ' ';       // the character to paint
    bool acs = false;    // ch is a letter of the terminal's alternate character set
    bool solid = false;  // a blank with the cell's colours reversed (ch is a blank)
};
// acs: the alternate-set letters the terminal has (the first of each pair in its
// acsc); reverse: whether it has reverse video. The alternate set where the terminal
// has the letter, a solid cell for the dark shade and the full block, plain ASCII
// for the rest; so light, medium and dark shade stay distinct and in their order.
FallbackGlyph cp437_fallback(uint8_t ch, std::string_view acs, bool reverse);

}  // namespace platform
