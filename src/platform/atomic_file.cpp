#include "platform/atomic_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/reset.h"

namespace platform {

bool fail_file_writes = false;

namespace {

StateReset reset_hook([] { fail_file_writes = false; });

bool write_all(int fd, const void* data, size_t len) {
    const auto* p = static_cast<const unsigned char*>(data);
    while (len > 0) {
        if (fail_file_writes) {
            errno = ENOSPC;
            return false;
        }
        const ssize_t n = ::write(fd, p, len);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        len -= static_cast<size_t>(n);
    }
    return true;
}

// Makes the rename itself durable, where the file system can.
void sync_dir(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

mode_t new_file_mode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

bool replace_file(const std::string& path, const void* data, size_t len, std::string* error) {
    auto fail = [&](const std::string& what) {
        if (error) *error = what + ": " + std::strerror(errno);
        return false;
    };
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);

    mode_t mode = new_file_mode();
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) mode = st.st_mode & 07777;

    std::string tmpl = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + "." + base + ".XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return fail("cannot create a temporary file next to " + path);
    const std::string tmp(name.data());
    auto give_up = [&](const std::string& what) {
        const int e = errno;
        ::unlink(tmp.c_str());
        errno = e;
        return fail(what);
    };
    if (::fchmod(fd, mode) != 0 || !write_all(fd, data, len) || ::fsync(fd) != 0) {
        const int e = errno;
        ::close(fd);
        errno = e;
        return give_up("cannot write " + path);
    }
    if (::close(fd) != 0) return give_up("cannot write " + path);
    if (::rename(tmp.c_str(), path.c_str()) != 0) return give_up("cannot replace " + path);
    // The new file is in place now; a directory that cannot be flushed does not undo
    // that, so it is no failure of the replacement.
    sync_dir(dir);
    return true;
}

}  // namespace platform
