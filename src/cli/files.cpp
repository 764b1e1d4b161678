// Files named on the command line, read and written whole with every write checked.
#include "cli/files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "model/model_files.h"
#include "files/atomic_file.h"
#include "files/regular_file.h"

namespace cli {

bool names_stdin(const std::string& path) { return path == "-" || path == "/dev/stdin"; }
bool names_stdout(const std::string& path) { return path == "-" || path == "/dev/stdout"; }
std::string input_name(const std::string& path) { return names_stdin(path) ? "standard input" : path; }

namespace {

// What was read into *out, or its reason into *error.
bool take(platform::Outcome<std::string> read, std::string* out, std::string* error) {
    if (!platform::said(read, error)) return false;
    *out = std::move(*read);
    return true;
}

}  // namespace

bool read_file(const std::string& path, size_t max, std::string* out, std::string* error) {
    if (!names_stdin(path)) return take(platform::read_regular(path, max), out, error);
    if (::isatty(STDIN_FILENO)) {
        *error = "standard input is a terminal; give a file, or send the data through a pipe";
        return false;
    }
    return take(platform::read_bounded(STDIN_FILENO, "standard input", max), out, error);
}

bool read_model(const std::string& path, SFD* record, std::string* error) {
    std::string data;
    if (!read_file(path, sizeof(SFD), &data, error)) {
        if (error->find("too large") != std::string::npos)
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
    if (names_stdin(path) || names_stdout(path)) {
        *error = path + " is standard input or output, not a model file";
        return false;
    }
    // A model import or an EDID import killed while it wrote into that directory
    // left its temporary file there; the program's start would remove it, and so
    // does the next command that writes there.
    const platform::Outcome<std::string> target = platform::replacement_target(path);
    if (platform::said(target, error)) platform::remove_stale_temporaries(platform::dir_of(*target), is_model_data_name);
    std::string why;
    if (platform::said(platform::replace_file(path, &record, sizeof record), &why)) return true;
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

namespace {

// Writes the bytes into an open descriptor, every write checked, and closes it.
bool write_into(int fd, const std::string& name, const void* data, size_t len, std::string* error) {
    const auto* p = static_cast<const unsigned char*>(data);
    while (len > 0) {
        const ssize_t n = ::write(fd, p, len);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            *error = "cannot write " + name + ": " + std::strerror(n < 0 ? errno : EIO);
            ::close(fd);
            return false;
        }
        p += n;
        len -= static_cast<size_t>(n);
    }
    if (::close(fd) != 0) {
        *error = "cannot write " + name + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace

bool writes_file(const std::string& path) {
    if (path.empty() || names_stdout(path)) return false;
    // A pipe, a terminal or a device (also /dev/fd/N and /proc/self/fd/N, which the
    // kernel follows to them) takes the bytes as they are: there is nothing there to
    // replace.
    struct stat st;
    return ::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode);
}

bool write_output(const std::string& path, const void* data, size_t len, std::string* error) {
    if (path.empty() || names_stdout(path)) return write_stdout(data, len, error);
    if (!writes_file(path)) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            *error = "cannot write " + path + ": " + std::strerror(errno);
            return false;
        }
        return write_into(fd, path, data, len, error);
    }
    const platform::Outcome<std::string> target = platform::replacement_target(path);
    if (platform::said(target, error)) {
        const std::string base = platform::base_of(*target);
        platform::remove_stale_temporaries(platform::dir_of(*target), [&](const std::string& n) { return n == base; });
    }
    return platform::said(platform::replace_file(path, data, len), error);
}

std::string same_file_conflict(const std::string& input, const std::string& output) {
    if (output.empty() || names_stdout(output)) return {};
    struct stat in, out;
    const bool has_in = names_stdin(input) ? ::fstat(STDIN_FILENO, &in) == 0 : ::stat(input.c_str(), &in) == 0;
    if (!has_in || ::stat(output.c_str(), &out) != 0) return {};
    if (in.st_dev != out.st_dev || in.st_ino != out.st_ino) return {};
    // A pipe or a terminal on both ends is no file to lose.
    if (!S_ISREG(in.st_mode)) return {};
    return "'" + input_name(input) + "' and '" + output + "' are the same file";
}

int print(const std::string& text) {
    std::string error;
    if (write_stdout(text.data(), text.size(), &error)) return kDone;
    return fail(error);
}

int fail(const std::string& what, int code) {
    std::fprintf(stderr, "iicadj: %s\n", what.c_str());
    return code;
}

}  // namespace cli
