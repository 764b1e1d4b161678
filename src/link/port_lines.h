// The I2C lines on the parallel port through the inverting adapter: SCL driven by
// data bit 0 and sensed on status 0x08, SDA driven by data bit 1 and sensed on 0x40.
//
// Every line operation owns its timing. Delay() units count from the start of the
// most recent line operation, so the port accesses made in between (line readings,
// the SCL wait) are part of the phase instead of adding to it. Before a line changes,
// the phase it ends has lasted at least the standard-mode floor of that phase (SCL
// high 4.0 us, SCL low 4.7 us, SCL period 10 us, data set-up 250 ns, start hold
// 4.0 us, repeated-start set-up 4.7 us, stop set-up 4.0 us, bus free 4.7 us), counted
// from the moment the change that began it was seen done. So a phase lasts the longer
// of its units and its floor, at any unit length, and a unit is never shorter than
// asked.
#pragma once
#include <cstdint>

#include "link/transport.h"

namespace bus {
class Port;
}

namespace i2c {

// When things happened on the bus, on the program clock. The change times are taken
// once the change is done (the port write returned, or a reading showed the line at
// its new level), so a floor counted from them is never cut short by the time a port
// access takes.
struct Timeline {
    static constexpr int64_t kNever = -(int64_t{1} << 50);  // long ago: no floor holds back
    int64_t op = kNever;          // start of the latest line operation: Delay units count from here
    int units = 0;                // Delay units since then
    int64_t scl_rise = kNever;    // SCL seen high
    int64_t scl_fall = kNever;
    int64_t sda_change = kNever;  // SDA changed while SCL was low (data)
    int64_t start = kNever;       // SDA fell while SCL was high
    int64_t stop = kNever;        // SDA rose while SCL was high
};

// One bit-banged adapter: the two lines on a parallel port, their timing, and the
// transfer in progress on them. The line operations and the byte transfers take it,
// as the kernel's bit-banging algorithm takes its adapter; the program has one
// (adapter()), and the functions named for the operations (SCL_HI, IIC_START...)
// work on that one.
struct Adapter {
    bus::Port* port = nullptr;  // the port of the lines; the port in use when null
    int16_t wport = 0;          // data register
    int16_t rport = 0;          // status register, wport + 1
    int16_t wdata = 0;          // shadow of the data register (bits 0 and 1 only)
    int16_t rdata = 0;          // status byte of the last line reading
    Timeline t;

    // The transfer in progress (see i2c_master.h).
    bool in_transfer = false;       // between a start and its stop
    bool cancelled = false;         // the rest of this transfer given up (until its stop)
    bool was_cancelled = false;     // the latest transfer was given up (until the next start)
    // The bus was not free at a start of the latest transfer, or a slave held the
    // clock low longer than kClockHeldLimitNs inside it (TimedOut).
    FaultKind fault = FaultKind::None;
    bool faulted = false;           // ... and this transfer has not reached its stop
    bool clock_held = false;        // the latest release of SCL timed out
    int64_t last_look = 0;          // start of the transfer, or the last look for an Esc
};

// The adapter of the program's parallel port.
Adapter& adapter();

// The lines take their addresses from their port (the port in use when the
// adapter names none); nothing when the transport in use is not on the program's
// port lines (a kernel adapter). Once, when the port is attached.
void attach_port_lines(Adapter& a);
void attach_port_lines();

// The line operations on an adapter (the functions below are these on adapter()).
// port_chk attaches the lines too, and says when the port does not answer.
int port_chk(Adapter& a);
int get_scl(Adapter& a);
int get_sda(Adapter& a);
void scl_hi(Adapter& a);
void scl_lo(Adapter& a);
void sda_hi(Adapter& a);
void sda_lo(Adapter& a);
int delay_unit(Adapter& a);

}  // namespace i2c

// The port registers of the program's adapter, by their old names.
extern int16_t& wport;
extern int16_t& rport;
extern int16_t& wdata;
extern int16_t& rdata;

int port_chk();
int getSCL();
int getSDA();
void SCL_HI();
void SCL_LO();
void SDA_HI();
void SDA_LO();
int Delay();

namespace bus_timing {
// Standard-mode floors of the phases, in nanoseconds.
constexpr int64_t kSclHighNs = 4000;
constexpr int64_t kSclLowNs = 4700;
constexpr int64_t kSclPeriodNs = 10000;  // rise to rise: at most 100 kHz
constexpr int64_t kDataSetupNs = 250;    // SDA change to SCL rise
constexpr int64_t kStartHoldNs = 4000;   // SDA fall of a start to SCL fall
constexpr int64_t kStartSetupNs = 4700;  // SCL rise to SDA fall of a repeated start
constexpr int64_t kStopSetupNs = 4000;   // SCL rise to SDA rise of a stop
constexpr int64_t kBusFreeNs = 4700;     // stop to the next start

// The longest a slave may hold the clock low once the master lets it go: the SMBus
// timeout. Longer, and the transfer is given up as timed out.
constexpr int64_t kClockHeldLimitNs = 25000000;

// The longest bus unit the program accepts: 100 us, so a byte is under 10 ms.
constexpr int64_t kMaxUnitNs = 100000;
}  // namespace bus_timing
