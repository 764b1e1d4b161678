// Code page 437, the PC's character set, as a terminal shows it: its Unicode
// characters, and what stands in for them where the locale cannot show Unicode.
#pragma once
#include <cstdint>

namespace platform {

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

}  // namespace platform
