// Whole-file replacement through a temporary file, synced and renamed.
#include "files/atomic_file.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/regular_file.h"
#include "process/reset.h"

namespace platform {

bool fail_file_writes = false;
int fail_file_errno = 0;
int fail_file_locks = 0;

namespace {

StartValues atomic_file_start_values(fail_file_writes);
StartValues start_locks(fail_file_locks);
StartValues start_errno(fail_file_errno);

bool write_all(int fd, const void* data, size_t len) {
    const auto* p = static_cast<const unsigned char*>(data);
    while (len > 0) {
        if (fail_file_writes || fail_file_errno) {
            errno = fail_file_writes ? ENOSPC : fail_file_errno;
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


int lock_temporary(int fd) {
    if (fail_file_locks != 0) {
        errno = fail_file_locks;
        return -1;
    }
    int r;
    do r = ::flock(fd, LOCK_EX);
    while (r != 0 && errno == EINTR);
    return r;
}

// A file system that keeps no locks (an NFS mount without its lock service) says so
// with one of these.
bool no_locks_here(int e) { return e == ENOLCK || e == EOPNOTSUPP || e == ENOSYS; }

// A temporary file next to path, locked: a sweep of stale temporary files (another
// copy of the program starting) leaves it alone. Where the file system keeps no locks
// it stays unlocked: the sweep cannot lock it either, and leaves it alone all the
// same. -1, with errno saying why, when none can be made; nothing is left behind then.
int locked_temporary(const std::string& path, std::string* tmp) {
    const size_t slash = path.rfind('/');
    const std::string lead = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::string name = lead + "." + base_of(path) + ".XXXXXX";
        const int fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0) return -1;
        // Gives the file up on a failure that making another would not mend.
        auto give_up = [&] {
            const int e = errno;
            ::unlink(name.c_str());
            ::close(fd);
            errno = e;
            return -1;
        };
        if (lock_temporary(fd) != 0 && !no_locks_here(errno)) return give_up();
        struct stat mine, named;
        if (::fstat(fd, &mine) != 0) return give_up();
        if (::lstat(name.c_str(), &named) == 0) {
            if (same_inode(mine, named)) {
                *tmp = name;
                return fd;
            }
        } else if (errno != ENOENT) {
            return give_up();
        }
        // A sweep took the file between its making and its lock: the name is gone,
        // or names another file. Make another.
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

std::string dir_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

std::string base_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

Outcome<std::string> replacement_target(const std::string& path) {
    constexpr int kMaxLinks = 40;  // as the kernel follows them
    std::string at = path;
    for (int links = 0;; ++links) {
        struct stat st;
        if (::lstat(at.c_str(), &st) != 0) {
            if (errno == ENOENT && links > 0) {
                return failure("cannot replace " + path + ": it is a symbolic link to " + at + ", which does not exist");
            }
            break;  // a new file, or a reason the caller gives itself
        }
        if (!S_ISLNK(st.st_mode)) break;
        if (links == kMaxLinks) {
            return failure("cannot replace " + path + ": its symbolic links go round in a loop");
        }
        std::string to(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(at.c_str(), to.data(), to.size());
        if (n < 0 || static_cast<size_t>(n) >= to.size()) {
            return failure("cannot replace " + path + ": cannot read the symbolic link " + at);
        }
        to.resize(static_cast<size_t>(n));
        // A relative link is read from the directory that holds it.
        at = (!to.empty() && to.front() == '/') || at.find('/') == std::string::npos ? to : at.substr(0, at.rfind('/') + 1) + to;
    }
    return at;
}

namespace {

Outcome<> can_write_at(const std::string& path, bool regular_only) {
    auto fail = [](const std::string& what) -> Outcome<> { return failure(what); };
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return fail(path + " is a directory");
        if (!S_ISREG(st.st_mode)) {
            if (regular_only) return fail(path + " is not a regular file");
            // A device or a pipe is written in place, not made.
            if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
                return fail("cannot write " + path + ": " + std::strerror(errno));
            return {};
        }
        if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
            return fail("cannot write " + path + ": " + std::strerror(errno));
    } else if (errno != ENOENT) {
        return fail("cannot use " + path + ": " + std::strerror(errno));
    }
    const std::string dir = dir_of(path);
    if (::stat(dir.c_str(), &st) != 0) return fail("cannot make " + path + ": " + dir + ": " + std::strerror(errno));
    if (!S_ISDIR(st.st_mode)) return fail("cannot make " + path + ": " + dir + " is not a directory");
    if (::faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return fail("cannot make " + path + ": cannot write in " + dir + ": " + std::strerror(errno));
    return {};
}

}  // namespace

Outcome<> can_replace(const std::string& path) {
    const Outcome<std::string> target = replacement_target(path);
    if (!target) return failure(target.reason());
    return can_write_at(*target, true);
}
Outcome<> can_create(const std::string& path) { return can_write_at(path, false); }

Outcome<> replace_file(const std::string& named, const void* data, size_t len) {
    auto fail = [](const std::string& what) -> Outcome<> { return failure(what + ": " + std::strerror(errno)); };
    // A symbolic link stays: the file it names is the one replaced.
    const Outcome<std::string> target = replacement_target(named);
    if (!target) return failure(target.reason());
    const std::string& path = *target;
    // The rename would replace a file the user may not write, or a pipe or a device
    // with a regular file: neither is a save.
    if (Outcome<> writable = can_write_at(path, true); !writable) return writable;
    mode_t mode = new_file_mode();
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) mode = st.st_mode & 07777;

    std::string tmp;
    const int fd = locked_temporary(path, &tmp);
    if (fd < 0) return fail("cannot create a temporary file next to " + path);
    auto give_up = [&](const std::string& what) {
        const int e = errno;
        ::unlink(tmp.c_str());
        ::close(fd);
        errno = e;
        return fail(what);
    };
    if (::fchmod(fd, mode) != 0 || !write_all(fd, data, len) || ::fsync(fd) != 0) return give_up("cannot write " + path);
    // Renamed while still locked, so that the temporary name never stands unlocked.
    if (::rename(tmp.c_str(), path.c_str()) != 0) return give_up("cannot replace " + path);
    // The data are on disk and in place: closing cannot lose them now, and a
    // directory that cannot be flushed does not undo the replacement either.
    ::close(fd);
    sync_dir(dir_of(path));
    return {};
}

namespace {

// ".NAME.XXXXXX" as replace_file names its temporary files: NAME, or empty.
std::string temporary_of(const std::string& entry) {
    constexpr size_t kSuffix = 7;  // ".XXXXXX"
    if (entry.size() < 2 + kSuffix || entry[0] != '.' || entry[entry.size() - kSuffix] != '.') return {};
    for (size_t i = entry.size() - kSuffix + 1; i < entry.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(entry[i]))) return {};
    return entry.substr(1, entry.size() - 1 - kSuffix);
}

}  // namespace

int remove_stale_temporaries(const std::string& dir, const std::function<bool(const std::string&)>& ours) {
    int removed = 0;
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return 0;
    while (const dirent* e = ::readdir(d)) {
        const std::string name = temporary_of(e->d_name);
        if (name.empty() || !ours(name)) continue;
        const std::string path = dir + "/" + e->d_name;
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat held, named;
        // A writer that is alive holds its lock; a killed one held it no longer.
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::lstat(path.c_str(), &named) == 0 && same_inode(held, named) && ::unlink(path.c_str()) == 0)
            ++removed;
        ::close(fd);
    }
    ::closedir(d);
    return removed;
}

}  // namespace platform
