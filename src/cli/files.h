// Files named on the command line: read whole with a size bound, written whole and
// atomically, and bytes to standard output with every write checked.
#pragma once
#include <cstddef>
#include <string>

#include "cli/cli.h"
#include "model/sfd.h"

namespace cli {

// Whether a file argument names standard input ("-" or /dev/stdin, which may be a
// pipe), or standard output ("-" or /dev/stdout).
bool names_stdin(const std::string& path);
bool names_stdout(const std::string& path);
// The name of an input file in a message: "standard input" for "-".
std::string input_name(const std::string& path);

// Reads the regular file at path, or standard input for "-" (not a terminal), at
// most max bytes (a longer file is refused: its reason says "too large"). False with
// *error saying why, naming the file.
bool read_file(const std::string& path, size_t max, std::string* out, std::string* error);

// Reads a model file: exactly the 1253 bytes of the record.
bool read_model(const std::string& path, SFD* record, std::string* error);

// Replaces the model file at path by the record, atomically.
bool write_model(const std::string& path, const SFD& record, std::string* error);

// Writes the bytes to standard output and flushes; false with *error when a write
// failed (a full disk, a closed pipe).
bool write_stdout(const void* data, size_t len, std::string* error);
// A command's text on standard output: kDone, or (a full disk, a closed pipe) the
// reason said on standard error and kBadUsage.
int print(const std::string& text);
// "iicadj: WHAT" on standard error; returns code.
int fail(const std::string& what, int code = kBadUsage);

// Writes the bytes to standard output for "-" (or no name); into what stands at path
// when it is not a regular file (a pipe, a terminal, /dev/null, /dev/fd/N), as it is;
// else replaces the file at path by them, atomically.
bool write_output(const std::string& path, const void* data, size_t len, std::string* error);

// Whether write_output replaces a file at path (else it writes to standard output or
// into a pipe, a terminal or a device as it is).
bool writes_file(const std::string& path);

// Why a command that reads the file input may not write output, or empty: they are
// the same file, however named (a path through "..", a symbolic link, a hard link:
// the same device and inode), as cp refuses to copy a file onto itself. Standard
// input counts as the file it was opened on; an output that is standard output or
// not yet there is no conflict.
std::string same_file_conflict(const std::string& input, const std::string& output);

}  // namespace cli
