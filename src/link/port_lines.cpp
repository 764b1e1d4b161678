#include "link/port_lines.h"

#include "bus/port.h"
#include "link/bus.h"
#include "platform/clock.h"
#include "platform/conio.h"
#include "platform/reset.h"

using namespace bus_timing;

int16_t wport = 0;
int16_t rport = 0;
int16_t wdata = 0;
int16_t rdata = 0;

namespace {

constexpr int kSclBit = 0x01;     // data register: 1 pulls SCL low
constexpr int kSdaBit = 0x02;     // data register: 1 pulls SDA low
constexpr int kSclSense = 0x08;   // status: set while SCL is low
constexpr int kSdaSense = 0x40;   // status: set while SDA is low
constexpr int kSelect = 0x10;     // status: SELECT input, set when no printer port answers
constexpr int kLineRetries = 1000;

// Long ago: no floor holds back the first change.
constexpr int64_t kNever = -(int64_t{1} << 50);

// When things happened on the bus, on the program clock. The change times are taken
// once the change is done (the port write returned, or a reading showed the line at
// its new level), so a floor counted from them is never cut short by the time a port
// access takes.
struct Timeline {
    int64_t op = kNever;        // start of the latest line operation: Delay units count from here
    int units = 0;              // Delay units since then
    int64_t scl_rise = kNever;  // SCL seen high
    int64_t scl_fall = kNever;
    int64_t sda_change = kNever;  // SDA changed while SCL was low (data)
    int64_t start = kNever;       // SDA fell while SCL was high
    int64_t stop = kNever;        // SDA rose while SCL was high
};
Timeline g_t;

platform::StartValues start_values(wport, rport, wdata, rdata, g_t);

int64_t now() { return platform::clock().now_ns(); }

// Waits until t on the program clock (at once when t has passed).
void wait_until(int64_t t) { platform::clock().spin_until_ns(t); }

int64_t max_of(int64_t a, int64_t b) { return a > b ? a : b; }

// The time the Delay units since the latest line operation run out.
int64_t units_end() { return g_t.op + g_t.units * platform::bus_unit_ns(); }

// A line operation begins: its units are waited for and, when it changes a line,
// the floor of the phase it ends; later units count from here.
// Operations run on a schedule: one begins at the moment its units (or the floor of
// the phase it ends) run out, and later units count from that moment, so what the
// port accesses cost is inside the phases instead of adding to them. An operation
// that comes later than that by more than a little (the process was held up) starts
// the schedule again from now, so that no phase is cut short after it; the floors,
// counted from when the changes were seen done, hold either way.
int64_t late_limit_ns() { return max_of(2000, platform::bus_unit_ns()); }

void begin_op(int64_t floor_end) {
    const int64_t target = max_of(units_end(), floor_end);
    const int64_t n = now();
    if (n < target)
        wait_until(target);
    g_t.op = n - target > late_limit_ns() ? n : target;
    g_t.units = 0;
}

void write_shadow() {
    bus::outportb(static_cast<uint16_t>(wport), static_cast<uint8_t>(wdata & 0xFF));
}

bool scl_released() { return (wdata & kSclBit) == 0; }
bool sda_released() { return (wdata & kSdaBit) == 0; }

// Drive SCL to the wanted level (1 = released/high) and wait until the line shows it;
// a slave may hold it low for a while. Gives up silently after 1000 readings.
void scl_set(int want_high) {
    const bool change = scl_released() != (want_high != 0);
    int64_t floor_end = kNever;
    if (change && want_high)
        floor_end = max_of(max_of(g_t.scl_fall + kSclLowNs, g_t.sda_change + kDataSetupNs),
                           g_t.scl_rise + kSclPeriodNs);
    else if (change)
        floor_end = max_of(g_t.scl_rise + kSclHighNs, g_t.start + kStartHoldNs);
    begin_op(floor_end);
    if (want_high)
        wdata = static_cast<int16_t>(wdata & ~kSclBit);
    else
        wdata = static_cast<int16_t>(wdata | kSclBit);
    int count = 0;
    int writes = 0;
    for (;;) {
        if (getSCL() == want_high) break;
        if (++count >= kLineRetries) break;
        write_shadow();
        ++writes;
    }
    if (!change) return;
    const int64_t seen = now();
    // A line held by a slave: the phase's units begin when it follows.
    if (writes > 1) g_t.op = seen;
    if (want_high)
        g_t.scl_rise = seen;
    else
        g_t.scl_fall = seen;
}

// Drive SDA (1 = released/high); written at once and never read back. With SCL
// high a change is a start (falling) or a stop (rising).
void sda_set(bool high) {
    const bool change = sda_released() != high;
    const bool clock_high = scl_released();
    int64_t floor_end = kNever;
    if (change && clock_high)
        floor_end = high ? g_t.scl_rise + kStopSetupNs
                         : max_of(g_t.scl_rise + kStartSetupNs, g_t.stop + kBusFreeNs);
    begin_op(floor_end);
    if (high)
        wdata = static_cast<int16_t>(wdata & ~kSdaBit);
    else
        wdata = static_cast<int16_t>(wdata | kSdaBit);
    write_shadow();
    if (!change) return;
    const int64_t done = now();
    if (!clock_high)
        g_t.sda_change = done;
    else if (high)
        g_t.stop = done;
    else
        g_t.start = done;
}

}  // namespace

// The port base comes from the backend in use (there is no BIOS data area here).
// Always 1; the caller does not look at it.
int port_chk() {
    if (!i2c::bus().port_lines()) return 1;  // a kernel adapter: no port of ours
    wport = static_cast<int16_t>(bus::lpt1_base());
    rport = static_cast<int16_t>(wport + 1);
    const uint8_t status = bus::inportb(static_cast<uint16_t>(rport));
    if (status & kSelect) stdout_puts("Sorry, LPT1 not installed!");
    return 1;
}

// 1 when SCL is high, 0 when low; the status byte stays in rdata. A reading waits
// for the units before it, as a line change does.
int getSCL() {
    wait_until(units_end());
    rdata = bus::inportb(static_cast<uint16_t>(rport));
    return (rdata & kSclSense) ? 0 : 1;
}

// 1 when SDA is high, 0 when low; the status byte stays in rdata.
int getSDA() {
    wait_until(units_end());
    rdata = bus::inportb(static_cast<uint16_t>(rport));
    return (rdata & kSdaSense) ? 0 : 1;
}

void SCL_HI() { scl_set(1); }
void SCL_LO() { scl_set(0); }
void SDA_HI() { sda_set(true); }
void SDA_LO() { sda_set(false); }

// One unit of bus timing, counted from the start of the latest line operation.
// Always 1.
int Delay() {
    ++g_t.units;
    wait_until(units_end());
    return 1;
}
