// The kernel's /dev/i2c-N opened and checked, and its two ioctls.
#include "bus/i2c_dev_file.h"

#include <cerrno>
#include <cstring>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace bus {

namespace {

class KernelI2cFile final : public I2cDevFile {
public:
    explicit KernelI2cFile(int fd) : fd_(fd) {}
    ~KernelI2cFile() override { close(fd_); }
    KernelI2cFile(const KernelI2cFile&) = delete;
    KernelI2cFile& operator=(const KernelI2cFile&) = delete;

    int funcs(unsigned long* mask) override { return ioctl(fd_, I2C_FUNCS, mask) < 0 ? errno : 0; }
    int rdwr(i2c_rdwr_ioctl_data* data) override {
        for (;;) {
            if (ioctl(fd_, I2C_RDWR, data) >= 0) return 0;
            if (errno != EINTR) return errno;
        }
    }

private:
    int fd_;
};

// Why (first) and what puts it right (second).
struct Trouble {
    std::string why, remedy;
};

Trouble open_trouble(const std::string& path, int err) {
    Trouble t{"cannot open " + path + ": " + std::strerror(err), {}};
    switch (err) {
    case ENOENT:
    case ENODEV:
    case ENXIO: t.remedy = "modprobe i2c-dev loads the driver; i2cdetect -l lists the buses"; break;
    case EACCES:
    case EPERM: t.remedy = "join the i2c group (and log in again), or add a udev rule"; break;
    default: break;
    }
    return t;
}

// The adapter must answer I2C_FUNCS and offer plain I2C transfers.
Trouble functions_trouble(I2cDevFile& file, const std::string& path) {
    unsigned long mask = 0;
    const int err = file.funcs(&mask);
    if (err == ENOTTY || err == EINVAL)
        return {path + " is not an I2C adapter", "give the bus's /dev/i2c-N device; i2cdetect -l lists them"};
    if (err != 0) return {"cannot ask " + path + " what it can do: " + std::strerror(err), {}};
    if (!(mask & I2C_FUNC_I2C))
        return {path + " offers no plain I2C transfers (an SMBus-only controller)",
                "use i2c-parport, a USB adapter or a graphics card's DDC bus"};
    return {};
}

// Who holds the lock on the file open at fd, from the kernel's list of locks:
// "iicadj (process 1234)", or empty when the list does not say (a process of
// another PID namespace, one that has ended since, or no /proc).
std::string lock_holder(int fd) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return {};
    char id[64];
    std::snprintf(id, sizeof id, "%02x:%02x:%lu", major(st.st_dev), minor(st.st_dev),
                  static_cast<unsigned long>(st.st_ino));
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
        // "1: FLOCK  ADVISORY  WRITE 1234 00:05:321 0 EOF"; a waiter's line has "->".
        std::istringstream in(line);
        std::string n, kind, mode, access, pid, file;
        if (!(in >> n >> kind >> mode >> access >> pid >> file) || kind != "FLOCK" || file != id) continue;
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos || pid == "0") continue;
        // The process that took the lock may have gone, its file left to a child.
        std::ifstream comm_file("/proc/" + pid + "/comm");
        std::string comm;
        if (!std::getline(comm_file, comm) || comm.empty()) return {};
        return comm + " (process " + pid + ")";
    }
    return {};
}

// An adapter is this program's alone while it runs: a second copy's frames would
// interleave with its own. Nothing waits: an adapter in use is said at once.
Trouble lock_trouble(int fd, const std::string& path) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return {};
    if (errno != EWOULDBLOCK) return {"cannot lock " + path + ": " + std::strerror(errno), {}};
    const std::string who = lock_holder(fd);
    return {path + " is in use by " + (who.empty() ? "another program" : who),
            "end it, or name another adapter with --i2c"};
}

std::string long_form(const Trouble& t) { return t.remedy.empty() ? t.why : t.why + " (" + t.remedy + ")"; }
std::string two_lines(const Trouble& t) { return t.why.empty() ? t.why : t.why + "\n" + t.remedy; }

}  // namespace

std::string i2c_functions_problem(I2cDevFile& file, const std::string& path) {
    return long_form(functions_trouble(file, path));
}

I2cOpenResult open_i2c_dev_file(const std::string& path) {
    I2cOpenResult r;
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    Trouble t;
    std::unique_ptr<I2cDevFile> file;
    if (fd < 0) {
        t = open_trouble(path, errno);
    } else {
        file = std::make_unique<KernelI2cFile>(fd);
        t = lock_trouble(fd, path);
        if (t.why.empty()) t = functions_trouble(*file, path);
    }
    r.problem = long_form(t);
    r.open_problem = two_lines(t);
    if (t.why.empty()) r.file = std::move(file);
    return r;
}

}  // namespace bus
