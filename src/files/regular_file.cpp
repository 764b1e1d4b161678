// Opening only regular files, without waiting on a pipe or a device.
#include "files/regular_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

// The type is checked with fstat on the open descriptor, not on the path beforehand, so the file
// judged is the one later read. O_NONBLOCK makes the open of a pipe without a writer return at
// once, and O_NOCTTY keeps a terminal from becoming the controlling one.
Outcome<int> open_regular(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return failure(std::strerror(errno));
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const char* why = S_ISDIR(st.st_mode) ? "is a directory" : "is not a regular file";
        ::close(fd);
        return failure(why);
    }
    // Non-blocking mode was needed only for the open; the caller gets ordinary blocking reads.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

Outcome<std::string> read_regular(const std::string& path, size_t max_size) {
    const Outcome<int> opened = open_regular(path);
    if (!opened) {
        // Reasons beginning with "is " continue the path ("x is a directory"); the system's
        // reasons follow a colon ("cannot read x: Permission denied").
        const std::string& why = opened.reason();
        return failure((why.rfind("is ", 0) == 0 ? path + " " : "cannot read " + path + ": ") + why);
    }
    const int fd = *opened;
    struct stat st;
    // Refuses an oversized file before reading it; read_bounded still catches one that grows
    // afterwards.
    if (::fstat(fd, &st) == 0 && static_cast<unsigned long long>(st.st_size) > max_size) {
        ::close(fd);
        return failure(path + " is too large (" + std::to_string(st.st_size) + " bytes, at most " +
                       std::to_string(max_size) + ")");
    }
    Outcome<std::string> text = read_bounded(fd, path, max_size);
    ::close(fd);
    return text;
}

Outcome<std::string> read_bounded(int fd, const std::string& name, size_t max_size) {
    std::string out;
    char buf[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        // A signal interrupted the read before any data came, so it is simply tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return failure("cannot read " + name + ": " + std::strerror(errno));
        if (n == 0) break;
        out.append(buf, static_cast<size_t>(n));
        // A file may grow while it is read; a pipe says its size only by ending.
        if (out.size() > max_size) return failure(name + " is too large (more than " + std::to_string(max_size) + " bytes)");
    }
    return out;
}

}  // namespace platform
