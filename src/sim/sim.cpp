// The simulated monitor as a port backend: the wires, the decoder, the devices,
// the recording and the stand-in i2c-dev file.
#include "sim/sim.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "bus/decoder.h"
#include "bus/recorder.h"
#include "process/clock.h"
#include "sim/devices.h"
#include "sim/state_file.h"

namespace sim {

using bus::BusRecorder;
using bus::ByteTarget;
using bus::LineDecoder;
using bus::Transfer;
using bus::Window;

namespace {
// Status register of an idle PC printer port with the select input clear; the adapter
// adds 0x08 while SCL is low and 0x40 while SDA is low.
constexpr uint8_t kIdleStatus = 0x87;
constexpr uint8_t kSclLow = 0x08;
constexpr uint8_t kSdaLow = 0x40;

// A stretching device holds SCL low this long after the master lets it go. A clock
// that stands still between port accesses (the virtual clock of tests) would make
// that forever, so the hold also ends after the master has looked this many times.
constexpr int64_t kStretchNs = 20000;
constexpr int kStretchReadings = 50;
}  // namespace

bool parse_fault(const std::string& kind, Faults& f) {
    if (kind == "absent") {
        f.absent = true;
    } else if (kind == "stuck-sda") {
        f.stuck_sda = true;
    } else if (kind == "stuck-scl") {
        f.stuck_scl = true;
    } else if (kind == "stretch") {
        f.stretch = true;
        f.stretch_ns = 0;
    } else if (kind.rfind("stretch:", 0) == 0) {
        const std::string n = kind.substr(8);
        if (n.empty() || n.size() > 4 || n.find_first_not_of("0123456789") != std::string::npos) return false;
        const int ms = std::atoi(n.c_str());
        if (ms < 1 || ms > 1000) return false;
        f.stretch = true;
        f.stretch_ns = int64_t{ms} * 1000000;
    } else if (kind == "slow") {
        f.slow = true;
    } else if (kind == "no-2421") {
        f.no_2421 = true;
    } else if (kind.rfind("nack:", 0) == 0) {
        const std::string n = kind.substr(5);
        if (n.empty() || n.size() > 3 || n.find_first_not_of("0123456789") != std::string::npos) return false;
        const int v = std::atoi(n.c_str());
        if (v > 255) return false;
        f.nack_byte = v;
    } else {
        return false;
    }
    return true;
}

struct SimMonitor::Impl final : ByteTarget {
    MonitorMemory mem;
    Faults* faults;
    Window<MonitorFrame> frames{kRecentFrames};
    Window<SaveEvent> saves{kRecentSaves};
    MonitorMcu mcu;
    Ddc2421 ddc;
    I2cDevice* selected = nullptr;
    LineDecoder decoder;
    BusRecorder recorder{"simulated monitor (no real monitor is connected)"};

    uint8_t master = 0;  // last value of the data register
    bool stretching = false;
    int64_t stretch_until = 0;
    int stretch_reads = 0;
    bool scl = true;
    bool sda = true;
    uint64_t frames_traced = 0;  // frames that already have their trace line

    explicit Impl(Faults* f) : faults(f), mcu(mem, *f, frames, saves), ddc(mem), decoder(this) {
        decoder.on_transfer = [this](Transfer&& t) { record(std::move(t)); };
        recorder.set_t0(platform::clock().now_ns());
    }

    void record(Transfer t) {
        // A well-formed frame that the microcontroller still ignored (a device it
        // does not have, a wrong number of data bytes) is marked as such.
        if (frames.total() > frames_traced && frames.back().valid && !frames.back().problem.empty())
            t.note = frames.back().problem;
        frames_traced = frames.total();
        recorder.transfer(std::move(t));
    }

    // ByteTarget: route the byte events to the device addressed.
    bool start(uint8_t address, bool) override {
        if (selected) selected->end(false);
        selected = nullptr;
        if (faults->absent) return false;
        if ((address & 0xFE) == 0x6E)
            selected = &mcu;
        else if ((address & 0xFE) == 0xA0 && !faults->no_2421)
            selected = &ddc;
        return selected ? selected->start(address) : false;
    }
    bool write(uint8_t byte) override { return selected ? selected->write(byte) : false; }
    uint8_t read() override { return selected ? selected->read() : 0xFF; }
    void master_ack(bool acked) override {
        if (selected) selected->master_ack(acked);
    }
    void stop() override {
        if (selected) selected->end(true);
        selected = nullptr;
    }

    // The wires after a port access; the decoder sees every change.
    void settle(bool reading) {
        const bool master_releases_scl = !(master & 1);
        // The clock is read only when something may change: a port access costs
        // little, so that the bus keeps its pace in Delay units.
        int64_t now = -1;
        if (stretching) {
            now = platform::clock().now_ns();
            if (reading) ++stretch_reads;
            if (!master_releases_scl || now >= stretch_until ||
                (faults->stretch_ns == 0 && stretch_reads >= kStretchReadings))
                stretching = false;
        }
        for (int i = 0; i < 3; ++i) {
            const bool new_scl = master_releases_scl && !stretching && !faults->stuck_scl;
            const bool new_sda = !(master & 2) && !decoder.drives_sda_low() && !faults->stuck_sda;
            if (new_scl == scl && new_sda == sda) break;
            if (now < 0) now = platform::clock().now_ns();
            scl = new_scl;
            sda = new_sda;
            recorder.levels(now, scl, sda);
            decoder.lines(scl, sda, now);
        }
    }
};

// The kernel's view of the bus: whole messages, delivered to the devices byte by
// byte in the order an adapter clocks them.
class SimMonitor::DevFile final : public bus::I2cDevFile {
public:
    DevFile(SimMonitor::Impl& m, const KernelAdapter& a) : m_(m), a_(a) {}
    int funcs(unsigned long* mask) override {
        *mask = I2C_FUNC_I2C;
        if (a_.zero_len) *mask |= I2C_FUNC_SMBUS_QUICK;
        if (a_.read_byte) *mask |= I2C_FUNC_SMBUS_READ_BYTE;
        return 0;
    }
    int rdwr(i2c_rdwr_ioctl_data* data) override {
        const KernelAdapter& a = a_;
        // What the kernel refuses before anything goes on the bus.
        for (__u32 i = 0; i < data->nmsgs; ++i) {
            if (data->msgs[i].len == 0 && !a.zero_len) return EOPNOTSUPP;
            if (a.max_len > 0 && data->msgs[i].len > a.max_len) return EOPNOTSUPP;
        }
        if (m_.faults->stuck_sda) {
            // A data line held low: an adapter that looks at it cannot make a start
            // condition and reports lost arbitration. A bit-banging one clocks on:
            // every acknowledge and every bit it reads is low. No device sees anything.
            if (!a.bit_banging) return EAGAIN;
            for (__u32 i = 0; i < data->nmsgs; ++i)
                if (data->msgs[i].flags & I2C_M_RD) std::memset(data->msgs[i].buf, 0, data->msgs[i].len);
            return 0;
        }
        // A clock held low: the adapter's transfer times out.
        if (m_.faults->stuck_scl) return ETIMEDOUT;
        for (__u32 i = 0; i < data->nmsgs; ++i) {
            const i2c_msg& msg = data->msgs[i];
            const bool read = msg.flags & I2C_M_RD;
            const bool last = i + 1 == data->nmsgs;
            Transfer t;
            t.start_ns = platform::clock().now_ns();
            t.repeated_start = i > 0;
            t.address = static_cast<uint8_t>((msg.addr << 1) | (read ? 1 : 0));
            t.address_acked = m_.start(t.address, t.repeated_start);
            int err = t.address_acked ? 0 : a.refused_address;
            for (int k = 0; err == 0 && k < msg.len; ++k) {
                if (read) {
                    msg.buf[k] = m_.read();
                    const bool more = k + 1 < msg.len;
                    m_.master_ack(more);
                    t.bytes.push_back(msg.buf[k]);
                    t.acked.push_back(more);
                } else {
                    const bool ack = m_.write(msg.buf[k]);
                    t.bytes.push_back(msg.buf[k]);
                    t.acked.push_back(ack);
                    if (!ack) err = a.refused_byte;
                }
            }
            t.end_ns = platform::clock().now_ns();
            if (err != 0 || last) {
                m_.stop();
                t.stopped = true;
            }
            m_.record(std::move(t));
            if (err != 0) return err;
        }
        return 0;
    }

private:
    SimMonitor::Impl& m_;
    const KernelAdapter& a_;
};

SimMonitor::SimMonitor() : impl_(std::make_unique<Impl>(&faults)) {}
SimMonitor::~SimMonitor() = default;

bus::I2cDevFile& SimMonitor::i2c_dev() {
    if (!dev_file_) dev_file_ = std::make_unique<DevFile>(*impl_, adapter);
    return *dev_file_;
}

void SimMonitor::write_data(uint8_t value) {
    if (faults.stretch && (impl_->master & 1) && !(value & 1)) {
        // The master lets SCL go: the device holds it low for a while before it rises.
        impl_->stretching = true;
        impl_->stretch_until = platform::clock().now_ns() + (faults.stretch_ns > 0 ? faults.stretch_ns : kStretchNs);
        impl_->stretch_reads = 0;
    }
    impl_->master = value;
    impl_->settle(false);
}

uint8_t SimMonitor::read_status() {
    impl_->settle(true);
    uint8_t s = kIdleStatus;
    if (!impl_->scl) s |= kSclLow;
    if (!impl_->sda) s |= kSdaLow;
    return s;
}

std::string SimMonitor::problem() const { return impl_->recorder.take_error(); }
std::string SimMonitor::recording_problem() const { return impl_->recorder.error(); }

void SimMonitor::set_eeprom(uint8_t dev, uint8_t reg, uint8_t value) {
    if ((dev & 0xF9) == 0xA8) (*impl_->mem.block(dev))[reg] = value;
}
uint8_t SimMonitor::eeprom(uint8_t dev, uint8_t reg) const {
    return (dev & 0xF9) == 0xA8 ? (*impl_->mem.block(dev))[reg] : 0xFF;
}
void SimMonitor::set_chip(uint8_t dev, uint8_t reg, uint8_t value) {
    if (dev == 0x8C || dev == 0x88) (*impl_->mem.block(dev))[reg] = value;
}
uint8_t SimMonitor::chip(uint8_t dev, uint8_t reg) const {
    return (dev == 0x8C || dev == 0x88) ? (*impl_->mem.block(dev))[reg] : 0xFF;
}
void SimMonitor::set_ddc(uint8_t addr, uint8_t value) { impl_->mem.ddc[addr & 0x7F] = value; }
uint8_t SimMonitor::ddc(uint8_t addr) const { return impl_->mem.ddc[addr & 0x7F]; }
void SimMonitor::set_ddc_write_cycle_ms(int ms) {
    ms = std::clamp(ms, kMinDdcCycleMs, kMaxDdcCycleMs);
    impl_->ddc.set_write_cycle_ns(static_cast<int64_t>(ms) * 1000000);
}
uint8_t SimMonitor::ram(uint8_t offset) const { return impl_->mem.ram[offset]; }
void SimMonitor::set_ram(uint8_t offset, uint8_t value) { impl_->mem.ram[offset] = value; }

int SimMonitor::value(uint8_t code) const { return impl_->mem.values[code]; }
bool SimMonitor::adjust_mode() const { return impl_->mem.adjust_mode; }
bool SimMonitor::user_modes_erased() const { return impl_->mem.user_modes_erased; }
int SimMonitor::eeprom_erase_count() const { return impl_->mem.eeprom_erase_count; }
int SimMonitor::degauss_count() const { return impl_->mem.degauss_count; }
bool SimMonitor::tv_mode() const { return impl_->mem.tv_mode; }
bool SimMonitor::full_scan() const { return impl_->mem.full_scan; }
bool SimMonitor::mode_info() const { return impl_->mem.mode_info; }
const std::deque<SaveEvent>& SimMonitor::saves() const { return impl_->saves.items(); }

const std::deque<Transfer>& SimMonitor::transfers() const { return impl_->recorder.recent(); }
const BusRecorder& SimMonitor::recorder() const { return impl_->recorder; }
const std::deque<MonitorFrame>& SimMonitor::frames() const { return impl_->frames.items(); }
void SimMonitor::clear_log() {
    impl_->recorder.clear_recent();
    impl_->frames.clear();
}

platform::Outcome<> SimMonitor::trace_to(const std::string& path) { return impl_->recorder.trace_to(path); }
platform::Outcome<> SimMonitor::vcd_to(const std::string& path) { return impl_->recorder.vcd_to(path); }

platform::Outcome<> SimMonitor::load_state(const std::string& path) {
    const platform::Outcome<MonitorMemory> m = read_state_file(path);
    if (!m) return platform::failure(m.reason());
    impl_->mem = *m;
    return {};
}

platform::Outcome<> SimMonitor::save_state(const std::string& path) const { return write_state_file(path, impl_->mem); }

bool SimMonitor::scl() const { return impl_->scl; }
bool SimMonitor::sda() const { return impl_->sda; }

}  // namespace sim
