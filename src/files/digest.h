// Digests of byte strings, by the system's crypto library.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// SHA-256 of data as 64 lower-case hexadecimal digits.
std::string sha256_hex(std::string_view data);
// The same of len bytes at data (a model record).
inline std::string sha256_hex(const void* data, size_t len) {
    return sha256_hex(std::string_view(static_cast<const char*>(data), len));
}

}  // namespace platform
