#include "bus/i2c_dev.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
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

std::string long_form(const Trouble& t) { return t.remedy.empty() ? t.why : t.why + " (" + t.remedy + ")"; }
std::string two_lines(const Trouble& t) { return t.why.empty() ? t.why : t.why + "\n" + t.remedy; }

}  // namespace

std::string i2c_functions_problem(I2cDevFile& file, const std::string& path) {
    return long_form(functions_trouble(file, path));
}

I2cOpenResult open_i2c_dev(const std::string& path) {
    I2cOpenResult r;
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    Trouble t;
    std::unique_ptr<I2cDevFile> file;
    if (fd < 0) {
        t = open_trouble(path, errno);
    } else {
        file = std::make_unique<KernelI2cFile>(fd);
        t = functions_trouble(*file, path);
    }
    r.problem = long_form(t);
    r.open_problem = two_lines(t);
    if (t.why.empty()) r.file = std::move(file);
    return r;
}

}  // namespace bus
