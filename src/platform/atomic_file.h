// Whole-file replacement that never leaves a half-written file behind.
#pragma once
#include <cstddef>
#include <string>

namespace platform {

// Test hook: while set, every write of replace_file fails as on a full disk.
extern bool fail_file_writes;

// Replace the file at path by the len bytes at data: a temporary file in the same
// directory, every write checked, flushed to disk, renamed over the old one, the
// directory flushed. A new file gets the usual mode (0666 less the umask), a replaced
// one keeps its own. false when any of it failed: the old file is then as it was, no
// temporary file is left, and error (when given) says what went wrong.
bool replace_file(const std::string& path, const void* data, size_t len, std::string* error = nullptr);

}  // namespace platform
