// BIOS key codes of characters and of the named keys.
#include "console/keys.h"

namespace platform {

namespace {

// Scan codes of the US keyboard, by the unshifted and shifted character they give.
struct KeyRow {
    uint8_t scan;
    char plain;
    char shifted;
};

constexpr KeyRow kKeyRows[] = {
    {0x02, '1', '!'}, {0x03, '2', '@'}, {0x04, '3', '#'}, {0x05, '4', '$'}, {0x06, '5', '%'},
    {0x07, '6', '^'}, {0x08, '7', '&'}, {0x09, '8', '*'}, {0x0A, '9', '('}, {0x0B, '0', ')'},
    {0x0C, '-', '_'}, {0x0D, '=', '+'}, {0x10, 'q', 'Q'}, {0x11, 'w', 'W'}, {0x12, 'e', 'E'},
    {0x13, 'r', 'R'}, {0x14, 't', 'T'}, {0x15, 'y', 'Y'}, {0x16, 'u', 'U'}, {0x17, 'i', 'I'},
    {0x18, 'o', 'O'}, {0x19, 'p', 'P'}, {0x1A, '[', '{'}, {0x1B, ']', '}'}, {0x1E, 'a', 'A'},
    {0x1F, 's', 'S'}, {0x20, 'd', 'D'}, {0x21, 'f', 'F'}, {0x22, 'g', 'G'}, {0x23, 'h', 'H'},
    {0x24, 'j', 'J'}, {0x25, 'k', 'K'}, {0x26, 'l', 'L'}, {0x27, ';', ':'}, {0x28, '\'', '"'},
    {0x29, '`', '~'}, {0x2B, '\\', '|'}, {0x2C, 'z', 'Z'}, {0x2D, 'x', 'X'}, {0x2E, 'c', 'C'},
    {0x2F, 'v', 'V'}, {0x30, 'b', 'B'}, {0x31, 'n', 'N'}, {0x32, 'm', 'M'}, {0x33, ',', '<'},
    {0x34, '.', '>'}, {0x35, '/', '?'}, {0x39, ' ', ' '},
};

}  // namespace

// The switch settles 8, 9, 10 and 13 first; otherwise the Ctrl+letter search below would give them
// the scan codes of H, I, J and M.
uint16_t key_for_char(unsigned char ch) {
    switch (ch) {
    case 27: return kKeyEsc;
    case 13: return kKeyEnter;
    // A line feed gives the same code as a carriage return, so its low byte becomes 13.
    case 10: return kKeyEnter;
    case 9: return kKeyTab;
    case 8: return kKeyBackspace;
    case 127: return kKeyBackspace;
    default: break;
    }
    // Ctrl+C arrives as 3: 'a' + 3 - 1 is 'c', whose row has scan 0x2E, giving 0x2E03.
    if (ch >= 1 && ch <= 26) {
        // Ctrl+letter keeps the letter's scan code.
        for (const KeyRow& r : kKeyRows)
            if (r.plain == static_cast<char>('a' + ch - 1)) return static_cast<uint16_t>(r.scan << 8 | ch);
    }
    // Both characters of a row share its scan code, and the low byte tells them apart: '1' gives
    // 0x0231, '!' gives 0x0221.
    for (const KeyRow& r : kKeyRows)
        if (r.plain == static_cast<char>(ch) || r.shifted == static_cast<char>(ch))
            return static_cast<uint16_t>(r.scan << 8 | ch);
    // Reached by 0, 28 to 31 and 128 upwards; 0 stays 0, which KeyDecoder::character takes as no
    // key.
    return ch;
}

}  // namespace platform
