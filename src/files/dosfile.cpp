// DOS-style names in the current directory: wildcard search, case-blind opening,
// names checked before use.
#include "files/dosfile.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/atomic_file.h"
#include "files/regular_file.h"

namespace platform {

namespace {

// The longest DOS 8.3 name: eight characters, the point, three characters.
constexpr size_t kDosNameMax = 12;

std::string upper(const char* s) {
    std::string u(s);
    for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

bool is_regular(const char* name) {
    struct stat st;
    return ::stat(name, &st) == 0 && S_ISREG(st.st_mode);
}

// The directory entry that holds name: the exact name when it exists, else the first
// entry equal to it ignoring case; empty when there is none.
std::string disk_name(const char* name) {
    struct stat st;
    if (::lstat(name, &st) == 0) return name;
    std::string found;
    if (DIR* d = ::opendir(".")) {
        while (const dirent* e = ::readdir(d))
            if (::strcasecmp(e->d_name, name) == 0) {
                found = e->d_name;
                break;
            }
        ::closedir(d);
    }
    return found;
}

}  // namespace

bool dos_valid_name(const char* name) {
    if (name == nullptr || *name == '\0') return false;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
    for (const char* p = name; *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c == '/' || c < 0x20 || c == 0x7F) return false;
    }
    return true;
}

bool dos_match(const char* pattern, const char* name) {
    // Iterative wildcard match with backtracking to the last '*'.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern == '?' ||
                   (*pattern && std::toupper(static_cast<unsigned char>(*pattern)) ==
                                    std::toupper(static_cast<unsigned char>(*name)))) {
            ++pattern;
            ++name;
        } else if (star) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    return *pattern == '\0';
}

std::vector<std::string> dos_find(const char* pattern) {
    std::vector<std::string> names;
    DIR* d = ::opendir(".");
    if (d == nullptr) return names;
    while (const dirent* e = ::readdir(d)) {
        // Longer names, names with a blank and names with a control character are not
        // DOS names (a blank would also split the work name, which the work file keeps
        // as one word; a line end would move the cursor where the list draws it).
        if (std::strlen(e->d_name) > kDosNameMax || std::strchr(e->d_name, ' ') != nullptr ||
            !dos_valid_name(e->d_name))
            continue;
        if (!dos_match(pattern, e->d_name)) continue;
        if (e->d_type == DT_DIR) continue;
        if (!is_regular(e->d_name)) continue;
        names.push_back(upper(e->d_name));
    }
    ::closedir(d);
    return names;
}

namespace {


bool same_dir(const std::string& a, const std::string& b) {
    struct stat da, db;
    return ::stat(a.c_str(), &da) == 0 && ::stat(b.c_str(), &db) == 0 && same_inode(da, db);
}

}  // namespace

bool dos_file_here(const std::string& path, const char* pattern) {
    if (same_dir(dir_of(path), ".") && dos_match(pattern, base_of(path).c_str())) return true;
    struct stat target;
    if (::stat(path.c_str(), &target) != 0) return false;
    bool found = false;
    if (DIR* d = ::opendir(".")) {
        while (const dirent* e = ::readdir(d)) {
            struct stat st;
            if (dos_match(pattern, e->d_name) && ::stat(e->d_name, &st) == 0 && same_inode(st, target)) {
                found = true;
                break;
            }
        }
        ::closedir(d);
    }
    return found;
}

bool same_file(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    const bool has_a = ::stat(a.c_str(), &sa) == 0, has_b = ::stat(b.c_str(), &sb) == 0;
    if (has_a && has_b) return same_inode(sa, sb);
    return !has_a && !has_b && base_of(a) == base_of(b) && same_dir(dir_of(a), dir_of(b));
}

int findnext(ffblk* blk) {
    if (blk->next >= blk->names.size()) return -1;
    const std::string& n = blk->names[blk->next++];
    std::snprintf(blk->ff_name, sizeof blk->ff_name, "%s", n.c_str());
    return 0;
}

int findfirst(const char* pattern, ffblk* blk) {
    blk->names = dos_find(pattern);
    blk->next = 0;
    blk->ff_name[0] = '\0';
    return findnext(blk);
}

FILE* dos_fopen_read(const char* name) {
    if (!dos_valid_name(name)) return nullptr;
    const std::string on_disk = disk_name(name);
    if (on_disk.empty()) return nullptr;
    // A pipe with no writer in its place would hold the program before it drew anything.
    const Outcome<int> opened = open_regular(on_disk);
    if (!opened) return nullptr;
    const int fd = *opened;
    FILE* f = ::fdopen(fd, "r");  // text and binary are the same here
    if (f == nullptr) ::close(fd);
    return f;
}

Outcome<> dos_replace_file(const char* name, const void* data, size_t len) {
    if (!dos_valid_name(name)) return failure(std::string(name) + ": not a file name of this program");
    std::string target = disk_name(name);
    if (target.empty()) target = upper(name);
    return replace_file(target, data, len);
}

}  // namespace platform
