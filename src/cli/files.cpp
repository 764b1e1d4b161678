// Files named on the command line, read and written whole with every write checked.
#include "cli/files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "model/model_files.h"
#include "files/atomic_file.h"
#include "files/regular_file.h"

namespace cli {

bool names_stdin(const std::string& path) { return path == "-" || path == "/dev/stdin"; }
bool names_stdout(const std::string& path) { return path == "-" || path == "/dev/stdout"; }
std::string input_name(const std::string& path) { return names_stdin(path) ? "standard input" : path; }

bool read_file(const std::string& path, size_t max, std::string* out, std::string* error) {
    if (!names_stdin(path)) return platform::read_regular(path, max, out, error);
    if (::isatty(STDIN_FILENO)) {
        *error = "standard input is a terminal; give a file, or send the data through a pipe";
        return false;
    }
    return platform::read_bounded(STDIN_FILENO, "standard input", max, out, error);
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
    std::string target;
    if (platform::replacement_target(path, &target, error))
        platform::remove_stale_temporaries(platform::dir_of(target), is_model_data_name);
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

bool write_output(const std::string& path, const void* data, size_t len, std::string* error) {
    if (path.empty() || names_stdout(path)) return write_stdout(data, len, error);
    std::string target;
    if (platform::replacement_target(path, &target, error)) {
        const std::string base = platform::base_of(target);
        platform::remove_stale_temporaries(platform::dir_of(target), [&](const std::string& n) { return n == base; });
    }
    return platform::replace_file(path, data, len, error);
}

}  // namespace cli
