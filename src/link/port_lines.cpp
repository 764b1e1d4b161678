#include "link/port_lines.h"

#include "platform/clock.h"
#include "platform/conio.h"
#include "platform/port.h"
#include "platform/reset.h"

int16_t wport = 0;
int16_t rport = 0;
int16_t wdata = 0;
int16_t rdata = 0;

namespace {
platform::StateReset reset_hook([] {
    wport = 0;
    rport = 0;
    wdata = 0;
    rdata = 0;
});

constexpr int kSclBit = 0x01;     // data register: 1 pulls SCL low
constexpr int kSdaBit = 0x02;     // data register: 1 pulls SDA low
constexpr int kSclSense = 0x08;   // status: set while SCL is low
constexpr int kSdaSense = 0x40;   // status: set while SDA is low
constexpr int kSelect = 0x10;     // status: SELECT input, set when no printer port answers
constexpr int kLineRetries = 1000;

void write_shadow() {
    platform::outportb(static_cast<uint16_t>(wport), static_cast<uint8_t>(wdata & 0xFF));
}

// Drive SCL to the wanted level (1 = released/high) and wait until the line shows it;
// a slave may hold it low for a while. Gives up silently after 1000 readings.
void scl_set(int want_high) {
    if (want_high)
        wdata = static_cast<int16_t>(wdata & ~kSclBit);
    else
        wdata = static_cast<int16_t>(wdata | kSclBit);
    int count = 0;
    for (;;) {
        if (getSCL() == want_high) return;
        if (++count >= kLineRetries) return;
        write_shadow();
    }
}
}  // namespace

// The port base comes from the backend in use (there is no BIOS data area here).
// Always 1; the caller does not look at it.
int port_chk() {
    wport = static_cast<int16_t>(platform::lpt1_base());
    rport = static_cast<int16_t>(wport + 1);
    const uint8_t status = platform::inportb(static_cast<uint16_t>(rport));
    if (status & kSelect) stdout_puts("Sorry, LPT1 not installed!");
    return 1;
}

// 1 when SCL is high, 0 when low; the status byte stays in rdata.
int getSCL() {
    rdata = platform::inportb(static_cast<uint16_t>(rport));
    return (rdata & kSclSense) ? 0 : 1;
}

// 1 when SDA is high, 0 when low; the status byte stays in rdata.
int getSDA() {
    rdata = platform::inportb(static_cast<uint16_t>(rport));
    return (rdata & kSdaSense) ? 0 : 1;
}

void SCL_HI() { scl_set(1); }
void SCL_LO() { scl_set(0); }

// SDA is written at once and never read back.
void SDA_HI() {
    wdata = static_cast<int16_t>(wdata & ~kSdaBit);
    write_shadow();
}

void SDA_LO() {
    wdata = static_cast<int16_t>(wdata | kSdaBit);
    write_shadow();
}

// One unit of bus timing. Always 1.
int Delay() {
    platform::bus_unit_wait();
    return 1;
}
