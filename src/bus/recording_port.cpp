// The recording of a port backend: every access decoded by the line decoder into
// the trace and the VCD.
#include "bus/recording_port.h"

#include <utility>

#include "bus/decoder.h"
#include "bus/recorder.h"
#include "process/clock.h"

namespace bus {

// The recorder knows the lines only from what the program drives and from the
// status bytes it reads:
// - a line the program pulls low is low from that write on;
// - SDA let go at a write is high, unless the last reading showed someone else
//   holding it low (an acknowledge or a 0 bit from the device): then it stays low;
// - SCL let go at a write keeps its level until a reading shows it high (SCL_HI
//   always reads after writing, and a device may stretch the clock);
// - every reading sets both lines to what the status byte shows.
struct RecordingPort::Impl {
    std::unique_ptr<bus::Port> inner;
    LineDecoder decoder;
    BusRecorder recorder;
    bool scl = true;
    bool sda = true;
    bool drive_scl_low = false;
    bool drive_sda_low = false;
    bool others_hold_sda = false;

    explicit Impl(std::unique_ptr<bus::Port> p)
        : inner(std::move(p)), recorder("parallel port at " + base_text(inner->base()) + ", levels as driven and sensed") {
        decoder.on_transfer = [this](Transfer&& t) { recorder.transfer(std::move(t)); };
        recorder.set_t0(platform::clock().now_ns());
    }

    static std::string base_text(uint16_t base) {
        char b[8];
        std::snprintf(b, sizeof b, "0x%03X", base);
        return b;
    }

    void seen(bool new_scl, bool new_sda) {
        if (new_scl == scl && new_sda == sda) return;
        const int64_t now = platform::clock().now_ns();
        scl = new_scl;
        sda = new_sda;
        recorder.levels(now, scl, sda);
        decoder.lines(scl, sda, now);
    }
};

RecordingPort::RecordingPort(std::unique_ptr<bus::Port> inner) : impl_(std::make_unique<Impl>(std::move(inner))) {}
RecordingPort::~RecordingPort() = default;

void RecordingPort::write_data(uint8_t value) {
    impl_->inner->write_data(value);
    Impl& m = *impl_;
    m.drive_scl_low = value & 0x01;
    m.drive_sda_low = value & 0x02;
    const bool new_scl = m.drive_scl_low ? false : m.scl;
    const bool new_sda = m.drive_sda_low ? false : !m.others_hold_sda;
    m.seen(new_scl, new_sda);
}

uint8_t RecordingPort::read_status() {
    const uint8_t s = impl_->inner->read_status();
    Impl& m = *impl_;
    const bool new_scl = !(s & 0x08);
    const bool new_sda = !(s & 0x40);
    m.others_hold_sda = !new_sda && !m.drive_sda_low;
    m.seen(new_scl, new_sda);
    return s;
}

uint16_t RecordingPort::base() const { return impl_->inner->base(); }

std::string RecordingPort::problem() const {
    std::string p = impl_->inner->problem();
    const std::string rec = impl_->recorder.take_error();
    if (!rec.empty()) p += (p.empty() ? "" : "; ") + rec;
    return p;
}

std::string RecordingPort::open_problem() const { return impl_->inner->open_problem(); }

std::string RecordingPort::recording_problem() const { return impl_->recorder.error(); }

platform::Outcome<> RecordingPort::trace_to(const std::string& path) {
    return impl_->recorder.trace_to(path);
}
platform::Outcome<> RecordingPort::vcd_to(const std::string& path) {
    return impl_->recorder.vcd_to(path);
}
const std::deque<Transfer>& RecordingPort::transfers() const { return impl_->recorder.recent(); }
const BusRecorder& RecordingPort::recorder() const { return impl_->recorder; }

}  // namespace bus
