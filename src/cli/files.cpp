#include "cli/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/atomic_file.h"

namespace cli {

bool read_file(const std::string& path, size_t max, std::string* out, std::string* error) {
    // Non-blocking, so that a FIFO or a device named by mistake does not hang the
    // command before it is refused.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        *error = path + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    if (!ok) {
        *error = path + ": " + std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        *error = path + ": not a regular file";
        ok = false;
    }
    std::string data;
    while (ok) {
        char buf[4096];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *error = path + ": " + std::strerror(errno);
            ok = false;
        } else if (n == 0) {
            break;
        } else {
            data.append(buf, static_cast<size_t>(n));
            if (data.size() > max) {
                *error = path + ": larger than " + std::to_string(max) + " bytes";
                ok = false;
            }
        }
    }
    ::close(fd);
    if (ok) *out = std::move(data);
    return ok;
}

bool read_model(const std::string& path, SFD* record, std::string* error) {
    std::string data;
    if (!read_file(path, sizeof(SFD), &data, error)) {
        if (error->find("larger than") != std::string::npos)
            *error = path + ": not a model file (longer than " + std::to_string(sizeof(SFD)) + " bytes)";
        return false;
    }
    if (data.size() != sizeof(SFD)) {
        *error = path + ": not a model file (" + std::to_string(data.size()) + " bytes, not " +
                 std::to_string(sizeof(SFD)) + ")";
        return false;
    }
    std::memcpy(record, data.data(), sizeof(SFD));
    return true;
}

bool write_model(const std::string& path, const SFD& record, std::string* error) {
    std::string why;
    if (platform::replace_file(path, &record, sizeof record, &why)) return true;
    *error = why;
    return false;
}

bool write_stdout(const void* data, size_t len, std::string* error) {
    if (std::fwrite(data, 1, len, stdout) != len || std::fflush(stdout) != 0) {
        *error = std::string("standard output: ") + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace cli
