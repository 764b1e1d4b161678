// BIOS key codes: scan code in the high byte, character in the low byte.
#pragma once
#include <cstdint>

namespace platform {

enum KeyCode : uint16_t {
    kKeyEsc = 0x011B,
    kKeyEnter = 0x1C0D,
    kKeyTab = 0x0F09,
    kKeyBackspace = 0x0E08,
    kKeySpace = 0x3920,
    kKeyUp = 0x4800,
    kKeyDown = 0x5000,
    kKeyLeft = 0x4B00,
    kKeyRight = 0x4D00,
    kKeyHome = 0x4700,
    kKeyEnd = 0x4F00,
    kKeyPgUp = 0x4900,
    kKeyPgDn = 0x5100,
    kKeyF1 = 0x3B00,
    kKeyF9 = 0x4300,
    kKeyF10 = 0x4400,
};

// F1..F10 as 0x3B00..0x4400.
constexpr uint16_t key_f(int n) { return static_cast<uint16_t>((0x3A + n) << 8); }

// The BIOS code of a printable ASCII character or control character as a US keyboard
// gives it (a -> 0x1E61, A -> 0x1E41, 1 -> 0x0231, Enter 13 -> 0x1C0D, Esc 27 -> 0x011B,
// Backspace 8 -> 0x0E08, Tab 9 -> 0x0F09, Ctrl+letter -> letter's scan code with 1..26).
// Characters without a key give scan code 0.
uint16_t key_for_char(unsigned char ch);

}  // namespace platform
