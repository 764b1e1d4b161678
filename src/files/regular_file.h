// Reading the files the program is given: only regular files, opened without waiting,
// so that a pipe, a device, a socket or a directory in their place is refused at once
// instead of holding the program.
#pragma once
#include <sys/stat.h>

#include <cstddef>
#include <string>

#include "process/outcome.h"

namespace platform {

// Opens path for reading when it is a regular file: the descriptor (blocking reads,
// closed on exec), or the reason ("is a directory", "is not a regular file", or the
// system's reason).
Outcome<int> open_regular(const std::string& path);

// The whole of the regular file path when it is at most max_size bytes, or the
// reason (naming the file).
Outcome<std::string> read_regular(const std::string& path, size_t max_size);

// The whole of what the open descriptor fd gives until its end (a pipe, a file) when
// it is at most max_size bytes, or the reason; name is what the reason calls it
// ("standard input"). The descriptor stays open.
Outcome<std::string> read_bounded(int fd, const std::string& name, size_t max_size);

// Whether two files' status are of one file: the same device and inode.
inline bool same_inode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace platform
