// The I2C master's conditions and byte transfers on a bit-banged adapter, with the
// bus checked free before every start and the operator's Esc looked for in long
// transfers.
#include "link/i2c_master.h"

#include <cstdint>

#include "link/transport.h"
#include "link/port_lines.h"
#include "process/clock.h"
#include "process/operator.h"

// Bus state on entry and exit is noted at each operation. "n D" in the comments is
// n units of Delay().

namespace i2c {

namespace {

// A transfer looks for an Esc only after it has run this long, and then at most
// this often: at the default unit no transfer gets there.
constexpr int64_t kPollNs = 20000000;

// The lines with both released, read just before the start condition.
FaultKind fault_of_lines(Adapter& a) {
    const bool scl = get_scl(a) != 0;
    const bool sda = get_sda(a) != 0;
    if (scl && sda) return FaultKind::None;
    if (!scl && !sda) return FaultKind::NoAdapter;
    return scl ? FaultKind::SdaLow : FaultKind::SclLow;
}

// Nothing more is clocked in this transfer: given up, or the bus not free.
bool dead(const Adapter& a) { return a.cancelled || a.faulted; }

void delays(Adapter& a, int n) {
    for (int i = 0; i < n; ++i) delay_unit(a);
}

// After a byte with its acknowledge: the operator is asked once the transfer has
// run long enough (the Esc, if any, stays queued).
void between_bytes(Adapter& a) {
    if (a.cancelled) return;
    const int64_t now = platform::clock().now_ns();
    if (now - a.last_look < kPollNs) return;
    a.last_look = now;
    if (platform::cancel_requested(false)) a.cancelled = a.was_cancelled = true;
}

}  // namespace

// Bus idle (or SCL low after a byte: then this is a repeated start). Leaves SCL low,
// SDA released. Returns the acknowledge sample of the address byte.
int iic_start(Adapter& a, unsigned char address) {
    if (!a.in_transfer) {
        a.in_transfer = true;
        a.cancelled = a.was_cancelled = false;
        a.fault = FaultKind::None;
        a.last_look = platform::clock().now_ns();
    }
    if (dead(a)) return 1;
    sda_hi(a);
    scl_hi(a);
    // A clock that stays low before the start is a line held low, not a slave's hold.
    if (a.clock_held) {
        a.faulted = false;
        a.fault = FaultKind::None;
    }
    delays(a, 15);
    if (const FaultKind f = fault_of_lines(a); f != FaultKind::None) {
        a.fault = f;
        a.faulted = true;
        return 1;
    }
    sda_lo(a);  // SDA falls while SCL is high: start
    delays(a, 10);
    scl_lo(a);
    delays(a, 2);
    return iic_send(a, address);
}

// SCL low on entry. Eight bits, most significant first, then the receiver's
// acknowledge: 0 = SDA pulled low (acknowledged), 1 = SDA high. Leaves SCL low, SDA
// released.
int iic_send(Adapter& a, int data) {
    if (dead(a)) return 1;
    for (int mask = 0x80; mask != 0; mask >>= 1) {
        if (data & mask)
            sda_hi(a);
        else
            sda_lo(a);
        delays(a, 5);
        scl_hi(a);
        delays(a, 5);
        scl_lo(a);
    }
    delays(a, 10);
    sda_hi(a);
    delays(a, 2);
    scl_hi(a);
    const int sample = get_sda(a);
    delays(a, 5);
    scl_lo(a);
    between_bytes(a);
    delays(a, 1);
    return sample;
}

// SCL low and SDA released on entry. Eight bits, most significant first; no
// acknowledge clock. Leaves SCL low.
int iic_receive(Adapter& a) {
    if (dead(a)) return 0xFF;
    int result = 0;
    for (int mask = 0x80; mask != 0; mask >>= 1) {
        scl_hi(a);
        delays(a, 5);
        if (get_sda(a)) result |= mask;
        scl_lo(a);
        delays(a, 5);
    }
    between_bytes(a);
    return result;
}

// Master acknowledge between the bytes of a sequential read. Leaves SCL low, SDA
// released.
void iic_sendack(Adapter& a) {
    if (dead(a)) return;
    sda_lo(a);
    delays(a, 2);
    scl_hi(a);
    delays(a, 5);
    scl_lo(a);
    delays(a, 2);
    sda_hi(a);
}

// Short acknowledge clock: ack 1 pulls SDA low (acknowledge), 0 leaves it high.
// Leaves SCL low, SDA released.
void iic_ackbit(Adapter& a, int ack) {
    if (dead(a)) return;
    if (ack == 1)
        sda_lo(a);
    else
        sda_hi(a);
    delay_unit(a);
    scl_hi(a);
    delay_unit(a);
    scl_lo(a);
    delay_unit(a);
    sda_hi(a);
    delay_unit(a);
}

// Leaves the bus idle, both lines released.
void iic_stop(Adapter& a) {
    scl_lo(a);
    sda_lo(a);
    delays(a, 10);
    scl_hi(a);
    delays(a, 5);
    sda_hi(a);  // SDA rises while SCL is high: stop
    a.in_transfer = false;
    a.cancelled = false;
    a.faulted = false;
}

// The end of the program, perhaps in the middle of a transfer: see i2c_master.h.
void bus_let_go(Adapter& a) {
    if (!a.in_transfer && a.wdata == 0) return;
    scl_lo(a);
    sda_hi(a);
    for (int i = 0; i < 9 && get_sda(a) == 0; ++i) {
        delays(a, 5);
        scl_hi(a);
        delays(a, 5);
        scl_lo(a);
    }
    delays(a, 5);
    iic_stop(a);
}

}  // namespace i2c

bool bus_cancelled() { return i2c::adapter().was_cancelled; }
i2c::FaultKind bus_fault() { return i2c::adapter().fault; }

int IIC_START(unsigned char SlaveAddr) { return i2c::iic_start(i2c::adapter(), SlaveAddr); }
int IIC_SEND(int data) { return i2c::iic_send(i2c::adapter(), data); }
int IIC_RECEIVE() { return i2c::iic_receive(i2c::adapter()); }
void IIC_SENDACK() { i2c::iic_sendack(i2c::adapter()); }
void IIC_ACKBIT(int ack) { i2c::iic_ackbit(i2c::adapter(), ack); }
void IIC_STOP() { i2c::iic_stop(i2c::adapter()); }
void bus_let_go() { i2c::bus_let_go(i2c::adapter()); }
