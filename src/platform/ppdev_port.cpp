#include "platform/ppdev_port.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace platform {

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

std::string hint_for(int err) {
    if (err == EACCES || err == EPERM) return " (add the user to the lp group, then log in again)";
    if (err == ENOENT) return " (is the ppdev module loaded? modprobe ppdev)";
    return {};
}

}  // namespace

std::unique_ptr<Port> open_ppdev(const std::string& device) {
    const int fd = open(device.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        const int e = errno;
        return std::make_unique<AbsentPort>("cannot open " + device + ": " + std::strerror(e) + hint_for(e));
    }
    if (ioctl(fd, PPCLAIM) != 0) {
        const int e = errno;
        close(fd);
        return std::make_unique<AbsentPort>("cannot claim " + device + ": " + std::strerror(e) + hint_for(e));
    }
    return std::make_unique<PpdevPort>(fd, device);
}

}  // namespace platform
