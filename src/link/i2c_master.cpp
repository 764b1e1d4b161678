#include "link/i2c_master.h"

#include <cstdint>

#include "link/bus.h"
#include "link/port_lines.h"
#include "platform/clock.h"
#include "platform/conio.h"
#include "platform/reset.h"

// Bus state on entry and exit is noted at each operation. "n D" in the comments is
// n units of Delay().

namespace {

// A transfer looks at the keyboard only after it has run this long, and then at
// most this often: at the default unit no transfer gets there.
constexpr int64_t kPollNs = 20000000;
constexpr int kEsc = 27;

bool g_in_transfer = false;  // between a start and its stop
bool g_cancelled = false;    // the rest of this transfer given up (until its stop)
bool g_was_cancelled = false;  // the latest transfer was given up (until the next start)
i2c::FaultKind g_fault = i2c::FaultKind::None;  // the bus was not free at a start of the latest transfer
bool g_faulted = false;         // ... and this transfer has not reached its stop
int64_t g_last_look = 0;     // start of the transfer, or the last look at the keyboard

platform::StartValues start_values(g_in_transfer, g_cancelled, g_was_cancelled, g_fault, g_faulted, g_last_look);

// The lines with both released, read just before the start condition.
i2c::FaultKind fault_of_lines() {
    const bool scl = getSCL() != 0;
    const bool sda = getSDA() != 0;
    if (scl && sda) return i2c::FaultKind::None;
    if (!scl && !sda) return i2c::FaultKind::NoAdapter;
    return scl ? i2c::FaultKind::SdaLow : i2c::FaultKind::SclLow;
}

// Nothing more is clocked in this transfer: given up, or the bus not free.
bool dead() { return g_cancelled || g_faulted; }

void delays(int n) {
    for (int i = 0; i < n; ++i) Delay();
}

// After a byte with its acknowledge: the keyboard and the terminal are looked at
// once the transfer has run long enough (a signal ends the program inside kbhit).
void between_bytes() {
    if (g_cancelled) return;
    const int64_t now = platform::clock().now_ns();
    if (now - g_last_look < kPollNs) return;
    g_last_look = now;
    if (kbhit() && (bioskey(1) & 0xFF) == kEsc) g_cancelled = g_was_cancelled = true;
}

}  // namespace

bool bus_cancelled() { return g_was_cancelled; }
i2c::FaultKind bus_fault() { return g_fault; }

// Bus idle (or SCL low after a byte: then this is a repeated start). Leaves SCL low,
// SDA released. Returns the acknowledge sample of the address byte.
int IIC_START(unsigned char SlaveAddr) {
    if (!g_in_transfer) {
        g_in_transfer = true;
        g_cancelled = g_was_cancelled = false;
        g_fault = i2c::FaultKind::None;
        g_last_look = platform::clock().now_ns();
    }
    if (dead()) return 1;
    SDA_HI();
    SCL_HI();
    delays(15);
    if (const i2c::FaultKind f = fault_of_lines(); f != i2c::FaultKind::None) {
        g_fault = f;
        g_faulted = true;
        return 1;
    }
    SDA_LO();  // SDA falls while SCL is high: start
    delays(10);
    SCL_LO();
    delays(2);
    return IIC_SEND(SlaveAddr);
}

// SCL low on entry. Eight bits, most significant first, then the receiver's
// acknowledge: 0 = SDA pulled low (acknowledged), 1 = SDA high. Leaves SCL low, SDA
// released.
int IIC_SEND(int data) {
    if (dead()) return 1;
    for (int mask = 0x80; mask != 0; mask >>= 1) {
        if (data & mask)
            SDA_HI();
        else
            SDA_LO();
        delays(5);
        SCL_HI();
        delays(5);
        SCL_LO();
    }
    delays(10);
    SDA_HI();
    delays(2);
    SCL_HI();
    const int sample = getSDA();
    delays(5);
    SCL_LO();
    between_bytes();
    delays(1);
    return sample;
}

// SCL low and SDA released on entry. Eight bits, most significant first; no
// acknowledge clock. Leaves SCL low.
int IIC_RECEIVE() {
    if (dead()) return 0xFF;
    int result = 0;
    for (int mask = 0x80; mask != 0; mask >>= 1) {
        SCL_HI();
        delays(5);
        if (getSDA()) result |= mask;
        SCL_LO();
        delays(5);
    }
    between_bytes();
    return result;
}

// Master acknowledge between the bytes of a sequential read. Leaves SCL low, SDA
// released.
void IIC_SENDACK() {
    if (dead()) return;
    SDA_LO();
    delays(2);
    SCL_HI();
    delays(5);
    SCL_LO();
    delays(2);
    SDA_HI();
}

// Short acknowledge clock: ack 1 pulls SDA low (acknowledge), 0 leaves it high.
// Leaves SCL low, SDA released.
void IIC_ACKBIT(int ack) {
    if (dead()) return;
    if (ack == 1)
        SDA_LO();
    else
        SDA_HI();
    Delay();
    SCL_HI();
    Delay();
    SCL_LO();
    Delay();
    SDA_HI();
    Delay();
}

// Leaves the bus idle, both lines released.
void IIC_STOP() {
    SCL_LO();
    SDA_LO();
    delays(10);
    SCL_HI();
    delays(5);
    SDA_HI();  // SDA rises while SCL is high: stop
    g_in_transfer = false;
    g_cancelled = false;
    g_faulted = false;
}

void bus_let_go() {
    if (!g_in_transfer && wdata == 0) return;
    SCL_LO();
    SDA_HI();
    for (int i = 0; i < 9 && getSDA() == 0; ++i) {
        delays(5);
        SCL_HI();
        delays(5);
        SCL_LO();
    }
    delays(5);
    IIC_STOP();
}
