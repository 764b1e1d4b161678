// Whole-file replacement that never leaves a half-written file behind.
#pragma once
#include <cstddef>
#include <functional>
#include <string>

#include "process/outcome.h"

namespace platform {

// Test hook: while set, every write of replace_file fails as on a full disk.
extern bool fail_file_writes;
// Test hook: while not 0, every write of replace_file fails with this errno (EIO as
// a failing disk says, EPERM, ...).
extern int fail_file_errno;
// Test hook: while not 0, the lock on replace_file's temporary file fails with this
// errno.
extern int fail_file_locks;

// Replace the file at path by the len bytes at data: a temporary file in the same
// directory (".NAME.XXXXXX", locked while it is written), every write checked,
// flushed to disk, renamed over the old one, the directory flushed. A new file gets
// the usual mode (0666 less the umask), a replaced one keeps its own. A file that is
// there already must be a regular file the user may write. Where path is a symbolic
// link, the file it leads to is replaced, in its own directory, and the link stays;
// a link to nothing or a loop of links is refused. A failure when any of it
// failed: the old file is then as it was, no temporary file is left, and the reason
// says what went wrong.
Outcome<> replace_file(const std::string& path, const void* data, size_t len);

// Where replace_file puts the file named path: path itself, or, where path is a
// symbolic link, the file at the end of its links (a relative link read from its own
// directory). The reason instead for a link that leads nowhere or a loop of links.
Outcome<std::string> replacement_target(const std::string& path);

// Whether replace_file could put a file at path now (at the end of its links): its
// directory can be entered and written, and what stands there already (if anything)
// is a regular file the user may write. The reason why not otherwise.
Outcome<> can_replace(const std::string& path);
// The same for a file that is written in place (a recording): a device or a pipe the
// user may write will do as well.
Outcome<> can_create(const std::string& path);

// The directory part of path ("." for a plain name), and the name after it.
std::string dir_of(const std::string& path);
std::string base_of(const std::string& path);

// Removes the temporary files that replace_file left in dir when the program was
// killed while it wrote (".NAME.XXXXXX" with ours(NAME) true), leaving every other
// file and any temporary file that a running program still holds. Returns how many
// were removed.
int remove_stale_temporaries(const std::string& dir, const std::function<bool(const std::string&)>& ours);

}  // namespace platform
