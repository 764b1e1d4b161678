// DOS-style files in the current directory: a wildcard search over the normal files
// with names reported in upper case, opening a file whatever the case of its name on
// disk, and whole-file replacement that never leaves a half-written file behind.
// Names are plain file names in the current directory, never paths.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "process/outcome.h"

namespace platform {

// Whether name is a plain file name here: not empty, not "." or "..", no '/' and no
// control character.
bool dos_valid_name(const char* name);

// Whether name (DOS wildcard of * and ?) matches pattern, ignoring case.
bool dos_match(const char* pattern, const char* name);

// The normal files of the current directory that match pattern, in directory order,
// upper case. Names longer than 12 characters or holding a blank (not DOS names) are
// left out.
std::vector<std::string> dos_find(const char* pattern);

// Whether path is, or would be made as, a file of the current directory whose name
// matches pattern (any case), or is another name (a link) of such a file.
bool dos_file_here(const std::string& path, const char* pattern);

// Whether a and b name the same file: one file on disk, or, for a file not there yet,
// the same name in the same directory.
bool same_file(const std::string& a, const std::string& b);

// First/next over dos_find's list: 0 and the name in ff_name while there is one,
// -1 after the last.
struct ffblk {
    char ff_name[13];
    std::vector<std::string> names;
    size_t next = 0;
};
int findfirst(const char* pattern, ffblk* blk);
int findnext(ffblk* blk);

// Open the normal file name for reading (text and binary are the same here), whatever the
// case of its name on disk (an exact match first). nullptr when there is none or the
// name is not a plain file name.
FILE* dos_fopen_read(const char* name);

// Replace the file name (of any case on disk; a new file is created in upper case) by
// the len bytes at data, atomically (replace_file in atomic_file.h). A failure
// with the reason when it failed; the old file is then as it was and no temporary
// file is left.
Outcome<> dos_replace_file(const char* name, const void* data, size_t len);

}  // namespace platform
