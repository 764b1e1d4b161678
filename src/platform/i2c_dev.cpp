#include "platform/i2c_dev.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace platform {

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

std::string open_remedy(int err) {
    switch (err) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return " (load the i2c-dev module: modprobe i2c-dev; i2cdetect -l lists the buses)";
    case EACCES:
    case EPERM:
        return " (add the user to the i2c group and log in again, or give the device to the "
               "user with a udev rule)";
    default: return {};
    }
}

}  // namespace

std::string i2c_functions_problem(I2cDevFile& file, const std::string& path) {
    unsigned long mask = 0;
    const int err = file.funcs(&mask);
    if (err == ENOTTY || err == EINVAL)
        return path + " is not an I2C adapter (give the /dev/i2c-N device of the bus; "
                      "i2cdetect -l lists them)";
    if (err != 0) return "cannot ask " + path + " what it can do: " + std::strerror(err);
    if (!(mask & I2C_FUNC_I2C))
        return path + " offers no plain I2C transfers (an SMBus-only controller); use another "
                      "bus, for example i2c-parport or a USB adapter";
    return {};
}

I2cOpenResult open_i2c_dev(const std::string& path) {
    I2cOpenResult r;
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int e = errno;
        r.problem = "cannot open " + path + ": " + std::strerror(e) + open_remedy(e);
        return r;
    }
    auto file = std::make_unique<KernelI2cFile>(fd);
    r.problem = i2c_functions_problem(*file, path);
    if (r.problem.empty()) r.file = std::move(file);
    return r;
}

}  // namespace platform
