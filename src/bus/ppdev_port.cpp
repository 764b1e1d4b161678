#include "bus/ppdev_port.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace bus {

namespace {

// The parallel port through the kernel's ppdev driver, claimed for the whole run.
class PpdevPort final : public Port {
public:
    PpdevPort(int fd, std::string device) : fd_(fd), device_(std::move(device)) {}
    ~PpdevPort() override {
        ioctl(fd_, PPRELEASE);
        close(fd_);
    }
    PpdevPort(const PpdevPort&) = delete;
    PpdevPort& operator=(const PpdevPort&) = delete;

    void write_data(uint8_t value) override {
        unsigned char v = value;
        if (ioctl(fd_, PPWDATA, &v) != 0) note_error("writing the data register");
    }
    uint8_t read_status() override {
        unsigned char v = 0xFF;
        if (ioctl(fd_, PPRSTATUS, &v) != 0) {
            note_error("reading the status register");
            return 0xFF;
        }
        return v;
    }
    std::string problem() const override { return problem_; }

private:
    // The first failure is kept for the report at the end.
    void note_error(const char* what) {
        if (problem_.empty()) problem_ = device_ + ": " + what + " failed: " + std::strerror(errno);
    }

    int fd_;
    std::string device_;
    std::string problem_;
};

// What puts a failed open or claim right, by its errno.
std::string remedy_for(int err) {
    switch (err) {
    case EACCES:
    case EPERM: return "add the user to the lp group (usermod -aG lp USER), then log in again";
    case ENOENT:
    case ENXIO:
    case ENODEV: return "load the parallel-port drivers: modprobe parport_pc ppdev";
    case EBUSY: return "another program holds the port (a second iicadj, or the lp printer driver): end it";
    case ENOTTY:
    case EINVAL: return "this is no parallel-port device: name the right one with --port";
    default: return "check the device and the parallel-port drivers (modprobe parport_pc ppdev)";
    }
}

std::unique_ptr<Port> refuse(int fd, const std::string& what, int err) {
    if (fd >= 0) close(fd);
    return std::make_unique<AbsentPort>(what + ": " + std::strerror(err), remedy_for(err));
}

}  // namespace

// The port is taken for this program alone: a lock on the device file keeps a second
// copy of the program off it, and the claim is exclusive, so that no other driver
// shares it. Neither waits: a port in use is said at once instead of hanging.
std::unique_ptr<Port> open_ppdev(const std::string& device) {
    const int fd = open(device.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return refuse(-1, "cannot open " + device, errno);
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int e = errno == EWOULDBLOCK ? EBUSY : errno;
        return refuse(fd, device + " is in use", e);
    }
    if (ioctl(fd, PPEXCL) != 0) return refuse(fd, "cannot claim " + device, errno);
    if (ioctl(fd, PPCLAIM) != 0) {
        const int e = errno;
        if (e == ENXIO) {
            close(fd);
            // No port behind the device, or another driver registered on it, which
            // an exclusive claim does not share the port with.
            return std::make_unique<AbsentPort>(
                "cannot claim " + device + ": no port behind it, or another driver has it",
                "modprobe parport_pc ppdev; if the lp printer driver is loaded, rmmod lp");
        }
        return refuse(fd, e == EBUSY ? device + " is in use" : "cannot claim " + device, e);
    }
    return std::make_unique<PpdevPort>(fd, device);
}

}  // namespace bus
