// Memory benchmark: a shift at an adjustment screen must not make the program grow.
// Drives the simulated monitor as a held key in an adjustment screen does (a set-value
// frame each pass, with a presence probe now and then), on the virtual clock, with the
// bus trace and the VCD streamed to /dev/null, and prints the resident size after
// 1 000 and after 100 000 frames.
//
//   bench_memory
//
// Prints both figures and their difference, then PASS (the difference within 1 MB) or
// FAIL; exits 1 on FAIL.
#include <cstdio>
#include <fstream>
#include <string>

#include "link/monitor.h"
#include "link/port_lines.h"
#include "platform/clock.h"
#include "platform/port.h"
#include "sim/sim.h"

namespace {

constexpr long kFirst = 1000;
constexpr long kLast = 100000;
constexpr long kLimitBytes = 1024 * 1024;

// Resident size of this process in bytes, from /proc.
long resident_bytes() {
    std::ifstream f("/proc/self/statm");
    long size = 0, resident = 0;
    f >> size >> resident;
    return resident * 4096;
}

}  // namespace

int main() {
    platform::VirtualClock clock;
    platform::set_clock(&clock);
    sim::SimMonitor sim;
    platform::set_port(&sim);
    port_chk();
    sim.trace_to("/dev/null");
    sim.vcd_to("/dev/null");

    long at_first = 0;
    for (long i = 1; i <= kLast; ++i) {
        // A held key steps the value up and down; one pass in ten waits for the monitor.
        if (i % 10 == 0) presence_chk();
        set_vcp(0x10, static_cast<unsigned char>(i & 0xFF));
        platform::delay_ms(30);
        if (i == kFirst) at_first = resident_bytes();
    }
    const long at_last = resident_bytes();
    platform::set_port(nullptr);
    platform::set_clock(nullptr);

    const long growth = at_last - at_first;
    std::printf("resident after %ld frames: %.2f MB\n", kFirst, static_cast<double>(at_first) / 1e6);
    std::printf("resident after %ld frames: %.2f MB\n", kLast, static_cast<double>(at_last) / 1e6);
    std::printf("growth: %.3f MB (limit 1 MB)\n", static_cast<double>(growth) / 1e6);
    const bool pass = growth <= kLimitBytes;
    std::printf("%s\n", pass ? "PASS" : "FAIL");
    return pass ? 0 : 1;
}
