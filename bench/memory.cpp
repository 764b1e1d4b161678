// Memory benchmark: a shift at an adjustment screen must not make the program grow.
// Drives the simulated monitor as a held key in an adjustment screen does (a set-value
// frame each pass, with a presence probe now and then), then as a wait for an absent
// monitor does (a probe every 50 ms), on the virtual clock, with the bus trace and the
// VCD streamed to /dev/null, and prints the resident size after 1 000 and after
// 100 000 of each.
//
//   bench_memory
//
// Prints the figures and their differences, then PASS (each difference within 1 MB)
// or FAIL; exits 1 on FAIL.
#include <cstdio>
#include <fstream>
#include <string>

#include "bus/port.h"
#include "link/monitor.h"
#include "link/port_lines.h"
#include "process/clock.h"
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

// Runs pass 1 to kLast, measuring after kFirst and kLast; prints both and says
// whether the growth stayed within the limit.
template <class Pass>
bool measure(const char* what, Pass pass) {
    long at_first = 0;
    for (long i = 1; i <= kLast; ++i) {
        pass(i);
        if (i == kFirst) at_first = resident_bytes();
    }
    const long at_last = resident_bytes();
    const long growth = at_last - at_first;
    std::printf("resident after %ld %s: %.2f MB\n", kFirst, what, static_cast<double>(at_first) / 1e6);
    std::printf("resident after %ld %s: %.2f MB\n", kLast, what, static_cast<double>(at_last) / 1e6);
    std::printf("growth: %.3f MB (limit 1 MB)\n", static_cast<double>(growth) / 1e6);
    return growth <= kLimitBytes;
}

int main() {
    platform::VirtualClock clock;
    platform::set_clock(&clock);
    sim::SimMonitor sim;
    bus::set_port(&sim);
    port_chk();
    (void)sim.trace_to("/dev/null");
    (void)sim.vcd_to("/dev/null");

    // A held key steps the value up and down; one pass in ten waits for the monitor.
    bool pass = measure("frames", [](long i) {
        if (i % 10 == 0) presence_chk();
        set_vcp(0x10, static_cast<unsigned char>(i & 0xFF));
        platform::delay_ms(30);
    });
    sim.faults.absent = true;
    pass = measure("probes of an absent monitor", [](long) {
        presence_chk();
        platform::delay_ms(50);
    }) && pass;
    bus::set_port(nullptr);
    platform::set_clock(nullptr);

    std::printf("%s\n", pass ? "PASS" : "FAIL");
    return pass ? 0 : 1;
}
