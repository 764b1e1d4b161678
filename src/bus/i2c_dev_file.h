// The device file of a kernel I2C adapter (/dev/i2c-N, the kernel's i2c-dev
// interface): opened, checked and locked. Only the two ioctls the kernel's
// transport needs are used (what its transactions mean is link/kernel_transport's),
// behind a small interface so that tests can put a stand-in in place of the file.
#pragma once
#include <linux/i2c-dev.h>
#include <linux/i2c.h>

#include <memory>
#include <string>

namespace bus {

class I2cDevFile {
public:
    virtual ~I2cDevFile() = default;
    // ioctl(I2C_FUNCS): 0 with the adapter's functionality mask, or an errno value.
    virtual int funcs(unsigned long* mask) = 0;
    // ioctl(I2C_RDWR): one combined transfer of the messages (repeated starts
    // between them, one stop at the end). 0 when every message went through, or the
    // errno value the kernel gave for the transfer as a whole.
    virtual int rdwr(i2c_rdwr_ioctl_data* data) = 0;
    // A recording of the transfers that could no longer be written, or empty while
    // all is well (a recording stand-in says; the device itself records nothing).
    virtual std::string recording_problem() const { return {}; }
};

// The device opened and checked. When it cannot serve, file is empty, problem says
// why with the remedy in one line, and open_problem says the same in two, for the
// note at start: why, then what puts it right.
struct I2cOpenResult {
    std::unique_ptr<I2cDevFile> file;
    std::string problem;
    std::string open_problem;
};

// The device is locked for this program alone (flock, as the port is): a device
// another program holds is refused, naming that program where the kernel says.
I2cOpenResult open_i2c_dev_file(const std::string& path);

// Why an opened adapter cannot carry this program's transfers (empty when it can):
// the device must answer I2C_FUNCS and offer plain I2C transfers (I2C_FUNC_I2C).
std::string i2c_functions_problem(I2cDevFile& file, const std::string& path);

}  // namespace bus
