// The line operations of the bit-banged adapter: SCL and SDA driven and sensed on
// the parallel port, every phase held to its units and its standard-mode floor.
#include "link/port_lines.h"

#include "bus/port.h"
#include "link/transport.h"
#include "process/clock.h"
#include "process/operator.h"
#include "process/reset.h"

using namespace bus_timing;

namespace i2c {

namespace {

constexpr int kSclBit = 0x01;     // data register: 1 pulls SCL low
constexpr int kSdaBit = 0x02;     // data register: 1 pulls SDA low
constexpr int kSclSense = 0x08;   // status: set while SCL is low
constexpr int kSdaSense = 0x40;   // status: set while SDA is low
constexpr int kSelect = 0x10;     // status: SELECT input, set when no printer port answers
constexpr int kLineRetries = 1000;

constexpr int64_t kNever = Timeline::kNever;

Adapter g_adapter;
platform::StartValues port_lines_start_values(g_adapter);

int64_t now() { return platform::clock().now_ns(); }

// Waits until t on the program clock (at once when t has passed).
void wait_until(int64_t t) { platform::clock().spin_until_ns(t); }

int64_t max_of(int64_t a, int64_t b) { return a > b ? a : b; }

// The time the Delay units since the latest line operation run out.
int64_t units_end(const Adapter& a) { return a.t.op + a.t.units * platform::bus_unit_ns(); }

// A line operation begins: its units are waited for and, when it changes a line,
// the floor of the phase it ends; later units count from here.
// Operations run on a schedule: one begins at the moment its units (or the floor of
// the phase it ends) run out, and later units count from that moment, so what the
// port accesses cost is inside the phases instead of adding to them. An operation
// that comes later than that by more than a little (the process was held up) starts
// the schedule again from now, so that no phase is cut short after it; the floors,
// counted from when the changes were seen done, hold either way.
int64_t late_limit_ns() { return max_of(2000, platform::bus_unit_ns()); }

void begin_op(Adapter& a, int64_t floor_end) {
    const int64_t target = max_of(units_end(a), floor_end);
    const int64_t n = now();
    if (n < target)
        wait_until(target);
    a.t.op = n - target > late_limit_ns() ? n : target;
    a.t.units = 0;
}

void write_shadow(Adapter& a) {
    const auto value = static_cast<uint8_t>(a.wdata & 0xFF);
    if (a.port)
        a.port->write_data(value);
    else
        bus::outportb(static_cast<uint16_t>(a.wport), value);
}

uint8_t read_status(Adapter& a) {
    return a.port ? a.port->read_status() : bus::inportb(static_cast<uint16_t>(a.rport));
}

bool scl_released(const Adapter& a) { return (a.wdata & kSclBit) == 0; }
bool sda_released(const Adapter& a) { return (a.wdata & kSdaBit) == 0; }

// Drive SCL to the wanted level (1 = released/high) and wait until the line shows it.
// A slave may hold it low for a while after it is released: for at most
// kClockHeldLimitNs, then the wait gives up and says so in clock_held (inside a
// transfer that is a bus fault, TimedOut). The master's own pull that does not show
// is given up after 1000 readings, as ever.
void scl_set(Adapter& a, int want_high) {
    Timeline& t = a.t;
    const bool change = scl_released(a) != (want_high != 0);
    int64_t floor_end = kNever;
    if (change && want_high)
        floor_end = max_of(max_of(t.scl_fall + kSclLowNs, t.sda_change + kDataSetupNs), t.scl_rise + kSclPeriodNs);
    else if (change)
        floor_end = max_of(t.scl_rise + kSclHighNs, t.start + kStartHoldNs);
    begin_op(a, floor_end);
    if (want_high)
        a.wdata = static_cast<int16_t>(a.wdata & ~kSclBit);
    else
        a.wdata = static_cast<int16_t>(a.wdata | kSclBit);
    int count = 0;
    int writes = 0;
    int64_t held_since = kNever;
    a.clock_held = false;
    for (;;) {
        if (get_scl(a) == want_high) break;
        ++count;
        if (!want_high && count >= kLineRetries) break;
        if (want_high && count >= kLineRetries) {
            // Held low by a slave past the first 1000 readings: a reading every
            // microsecond for the first millisecond, then every 100 us, until the
            // limit.
            const int64_t n = now();
            if (held_since == kNever) held_since = n;
            if (n - held_since >= kClockHeldLimitNs) {
                a.clock_held = true;
                if (a.in_transfer && a.fault == FaultKind::None) {
                    a.fault = FaultKind::TimedOut;
                    a.faulted = true;
                }
                break;
            }
            if (n - held_since < 1000000)
                platform::clock().spin_ns(1000);
            else
                platform::clock().sleep_ns(100000);
        }
        write_shadow(a);
        ++writes;
    }
    if (!change) return;
    const int64_t seen = now();
    // A line held by a slave: the phase's units begin when it follows.
    if (writes > 1) t.op = seen;
    if (want_high)
        t.scl_rise = seen;
    else
        t.scl_fall = seen;
}

// Drive SDA (1 = released/high); written at once and never read back. With SCL
// high a change is a start (falling) or a stop (rising).
void sda_set(Adapter& a, bool high) {
    Timeline& t = a.t;
    const bool change = sda_released(a) != high;
    const bool clock_high = scl_released(a);
    int64_t floor_end = kNever;
    if (change && clock_high)
        floor_end = high ? t.scl_rise + kStopSetupNs : max_of(t.scl_rise + kStartSetupNs, t.stop + kBusFreeNs);
    begin_op(a, floor_end);
    if (high)
        a.wdata = static_cast<int16_t>(a.wdata & ~kSdaBit);
    else
        a.wdata = static_cast<int16_t>(a.wdata | kSdaBit);
    write_shadow(a);
    if (!change) return;
    const int64_t done = now();
    if (!clock_high)
        t.sda_change = done;
    else if (high)
        t.stop = done;
    else
        t.start = done;
}

}  // namespace

Adapter& adapter() { return g_adapter; }

// The port base comes from the backend (there is no BIOS data area here). Always
// 1; the caller does not look at it.
void attach_port_lines(Adapter& a) {
    const bus::Port& p = a.port ? *a.port : bus::port();
    a.wport = static_cast<int16_t>(p.base());
    a.rport = static_cast<int16_t>(a.wport + 1);
}

void attach_port_lines() {
    if (i2c::transport().port_lines()) attach_port_lines(adapter());
}

int port_chk(Adapter& a) {
    if (!a.port && !i2c::transport().port_lines()) return 1;  // a kernel adapter: no port of ours
    attach_port_lines(a);
    const uint8_t status = read_status(a);
    if (status & kSelect) platform::tell("Sorry, LPT1 not installed!");
    return 1;
}

// 1 when SCL is high, 0 when low; the status byte stays in rdata. A reading waits
// for the units before it, as a line change does.
int get_scl(Adapter& a) {
    wait_until(units_end(a));
    a.rdata = read_status(a);
    return (a.rdata & kSclSense) ? 0 : 1;
}

// 1 when SDA is high, 0 when low; the status byte stays in rdata.
int get_sda(Adapter& a) {
    wait_until(units_end(a));
    a.rdata = read_status(a);
    return (a.rdata & kSdaSense) ? 0 : 1;
}

void scl_hi(Adapter& a) { scl_set(a, 1); }
void scl_lo(Adapter& a) { scl_set(a, 0); }
void sda_hi(Adapter& a) { sda_set(a, true); }
void sda_lo(Adapter& a) { sda_set(a, false); }

// One unit of bus timing, counted from the start of the latest line operation.
// Always 1.
int delay_unit(Adapter& a) {
    ++a.t.units;
    wait_until(units_end(a));
    return 1;
}

}  // namespace i2c

int16_t& wport = i2c::adapter().wport;
int16_t& rport = i2c::adapter().rport;
int16_t& wdata = i2c::adapter().wdata;
int16_t& rdata = i2c::adapter().rdata;

int port_chk() { return i2c::port_chk(i2c::adapter()); }
int getSCL() { return i2c::get_scl(i2c::adapter()); }
int getSDA() { return i2c::get_sda(i2c::adapter()); }
void SCL_HI() { i2c::scl_hi(i2c::adapter()); }
void SCL_LO() { i2c::scl_lo(i2c::adapter()); }
void SDA_HI() { i2c::sda_hi(i2c::adapter()); }
void SDA_LO() { i2c::sda_lo(i2c::adapter()); }
int Delay() { return i2c::delay_unit(i2c::adapter()); }
