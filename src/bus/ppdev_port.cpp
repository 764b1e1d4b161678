// The parallel-port device through ppdev: claim, data writes, status reads, and
// the lines let go when the port goes or the process ends.
#include "bus/ppdev_port.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "process/abrupt_end.h"

namespace bus {

namespace {

// The one port the process has claimed, and the value last written to its data
// register, for the let-go at an abrupt end (a signal handler reads them).
volatile sig_atomic_t g_claimed_fd = -1;
volatile sig_atomic_t g_last_data = 0;

// Holds a line step long enough for any phase of a standard-mode bus (4.7 us).
void hold() {
    const timespec t{0, 5000};
    nanosleep(&t, nullptr);
}

void put_data(int fd, unsigned char v) {
    ioctl(fd, PPWDATA, &v);
    g_last_data = v;
}

// Both lines let go when the data register may hold a line low (bit 0 pulls SCL low,
// bit 1 SDA), with a stop condition that ends what the monitor may take for a
// transfer: SCL and SDA pulled low, SCL released, then SDA. From any state of the
// lines this ends on a stop, so it holds even when a signal came between the write
// of the register and the note of its value. System calls only: safe in a signal
// handler.
void let_go_lines(int fd, unsigned char last) {
    if (last == 0) return;
    put_data(fd, 0x03);
    hold();
    put_data(fd, 0x02);
    hold();
    put_data(fd, 0x00);
}

// At an abrupt end of the process: the lines let go, the port released.
void abrupt_release() {
    const int fd = g_claimed_fd;
    if (fd < 0) return;
    let_go_lines(fd, static_cast<unsigned char>(g_last_data));
    ioctl(fd, PPRELEASE);
    g_claimed_fd = -1;
}

// The parallel port through the kernel's ppdev driver, claimed for the whole run.
// This relies on the state the kernel gives the port at the claim: the ppdev
// client's own, which for a freshly opened device is compatibility mode with the
// data lines driven (forward direction). That is what the adapter needs, SCL and
// SDA driven by data bits 0 and 1 and read back on the status lines, so nothing
// here sets a mode (PPSETMODE) or a direction (PPDATADIR); whatever another
// program left on the port is replaced by that state when the claim is granted.
class PpdevPort final : public Port {
public:
    PpdevPort(int fd, std::string device) : fd_(fd), device_(std::move(device)) {
        if (g_claimed_fd < 0) {
            g_last_data = 0;
            g_claimed_fd = fd_;
            platform::set_abrupt_end_hook(abrupt_release);
        }
    }
    // The port let go as the program ends: the lines released (with a stop where a
    // line was still held, which the program's own ending does before this), then
    // the port released and closed.
    ~PpdevPort() override {
        const bool watched = g_claimed_fd == fd_;
        if (watched) platform::set_abrupt_end_hook(nullptr);
        let_go_lines(fd_, last_);
        ioctl(fd_, PPRELEASE);
        close(fd_);
        if (watched) g_claimed_fd = -1;
    }
    PpdevPort(const PpdevPort&) = delete;
    PpdevPort& operator=(const PpdevPort&) = delete;

    void write_data(uint8_t value) override {
        unsigned char v = value;
        // While the write is under way the register holds the old value or the new
        // one: a signal handler that lets the lines go must know either may be held.
        const bool watched = g_claimed_fd == fd_;
        if (watched) g_last_data = last_ | v;
        if (ioctl(fd_, PPWDATA, &v) != 0) {
            note_error("writing the data register");
            if (watched) g_last_data = last_;
            return;
        }
        last_ = v;
        if (watched) g_last_data = v;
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
    unsigned char last_ = 0;  // the data register as last written (0 before the first write)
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

}  // namespace

std::unique_ptr<Port> refused_ppdev(const std::string& device, PpdevStep step, int err) {
    std::string why;
    std::string remedy = remedy_for(err);
    switch (step) {
    case PpdevStep::Open: why = "cannot open " + device; break;
    case PpdevStep::Lock: why = device + " is in use"; break;
    case PpdevStep::Exclusive: why = "cannot claim " + device; break;
    case PpdevStep::Claim:
        if (err == ENXIO) {
            // No port behind the device, or another driver registered on it, which
            // an exclusive claim does not share the port with.
            return std::make_unique<AbsentPort>(
                "cannot claim " + device + ": no port behind it, or another driver has it",
                "modprobe parport_pc ppdev; if the lp printer driver is loaded, rmmod lp");
        }
        why = err == EBUSY ? device + " is in use" : "cannot claim " + device;
        break;
    }
    return std::make_unique<AbsentPort>(why + ": " + std::strerror(err), remedy);
}

// The port is taken for this program alone: a lock on the device file keeps a second
// copy of the program off it, and the claim is exclusive, so that no other driver
// shares it. Neither waits: a port in use is said at once instead of hanging.
std::unique_ptr<Port> open_ppdev(const std::string& device) {
    const int fd = open(device.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return refused_ppdev(device, PpdevStep::Open, errno);
    auto refuse = [&](PpdevStep step, int err) {
        close(fd);
        return refused_ppdev(device, step, err);
    };
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) return refuse(PpdevStep::Lock, errno == EWOULDBLOCK ? EBUSY : errno);
    if (ioctl(fd, PPEXCL) != 0) return refuse(PpdevStep::Exclusive, errno);
    if (ioctl(fd, PPCLAIM) != 0) return refuse(PpdevStep::Claim, errno);
    return std::make_unique<PpdevPort>(fd, device);
}

}  // namespace bus
