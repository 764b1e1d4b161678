// UTF-8, the encoding of every text the program writes into its files (JSON, the
// journal): one character of the Basic Multilingual Plane appended as its bytes.
#pragma once
#include <string>

namespace platform {

// Appends u (below U+10000) to out in UTF-8: one byte for ASCII, two below U+0800,
// else three.
inline void append_utf8(std::string* out, char32_t u) {
    if (u < 0x80) {
        *out += static_cast<char>(u);
    } else if (u < 0x800) {
        *out += static_cast<char>(0xC0 | (u >> 6));
        *out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        *out += static_cast<char>(0xE0 | (u >> 12));
        *out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        *out += static_cast<char>(0x80 | (u & 0x3F));
    }
}

}  // namespace platform
