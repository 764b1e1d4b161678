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

extern int16_t wport;  // data register
extern int16_t rport;  // status register, wport + 1
extern int16_t wdata;  // shadow of the data register (bits 0 and 1 only)
extern int16_t rdata;  // status byte of the last line reading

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

// The longest bus unit the program accepts: 100 us, so a byte is under 10 ms.
constexpr int64_t kMaxUnitNs = 100000;
}  // namespace bus_timing
