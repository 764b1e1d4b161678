// Reading the files the program is given: only regular files, opened without waiting,
// so that a pipe, a device, a socket or a directory in their place is refused at once
// instead of holding the program.
#pragma once
#include <cstddef>
#include <string>

namespace platform {

// Opens path for reading when it is a regular file: the descriptor (blocking reads,
// closed on exec), or -1 with the reason in *why ("is a directory", "is not a regular
// file", or the system's reason).
int open_regular(const std::string& path, std::string* why);

// The whole of the regular file path in *text when it is at most max_size bytes.
// false with the reason in *error (naming the file) otherwise.
bool read_regular(const std::string& path, size_t max_size, std::string* text, std::string* error);

// The whole of what the open descriptor fd gives until its end (a pipe, a file) in
// *text when it is at most max_size bytes; name is what the reason (in *error) calls
// it ("standard input"). The descriptor stays open.
bool read_bounded(int fd, const std::string& name, size_t max_size, std::string* text, std::string* error);

}  // namespace platform
