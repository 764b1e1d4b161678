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

// The character of a key code (low byte) and its scan code (high byte). A character
// read (getch) gives the character, or for an extended key 0 and then the scan code.
constexpr int char_of(int key) { return key & 0xFF; }
constexpr int scan_of(int key) { return (key >> 8) & 0xFF; }

// What a character read gives for these keys.
constexpr int kCharBackspace = char_of(kKeyBackspace);  // 8
constexpr int kCharEnter = char_of(kKeyEnter);          // 13
constexpr int kCharEsc = char_of(kKeyEsc);              // 27
constexpr int kCharSpace = char_of(kKeySpace);          // 32

// The scan code of an extended key, as a character read gives it after the 0 and as
// the high byte of its key code.
constexpr int kScanF2 = scan_of(key_f(2));        // 0x3C
constexpr int kScanHome = scan_of(kKeyHome);      // 0x47
constexpr int kScanUp = scan_of(kKeyUp);          // 0x48
constexpr int kScanPgUp = scan_of(kKeyPgUp);      // 0x49
constexpr int kScanLeft = scan_of(kKeyLeft);      // 0x4B
constexpr int kScanRight = scan_of(kKeyRight);    // 0x4D
constexpr int kScanEnd = scan_of(kKeyEnd);        // 0x4F
constexpr int kScanDown = scan_of(kKeyDown);      // 0x50
constexpr int kScanPgDn = scan_of(kKeyPgDn);      // 0x51

// The BIOS code of a printable ASCII character or control character as a US keyboard
// gives it (a -> 0x1E61, A -> 0x1E41, 1 -> 0x0231, Enter 13 -> 0x1C0D, Esc 27 -> 0x011B,
// Backspace 8 -> 0x0E08, Tab 9 -> 0x0F09, Ctrl+letter -> letter's scan code with 1..26).
// Characters without a key give scan code 0.
uint16_t key_for_char(unsigned char ch);

}  // namespace platform
