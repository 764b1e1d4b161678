// SHA-256 of a block of bytes, as 64 lower-case hexadecimal digits: the identity of
// a model record in the journal and in the line's model repository.
#pragma once
#include <cstddef>
#include <string>

namespace platform {

std::string sha256_hex(const void* data, size_t len);

}  // namespace platform
