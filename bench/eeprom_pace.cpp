// WRITE 2421's write phase against what the chip allows. The tool runs on the
// simulated monitor with the real clock, once at each pace and at each write cycle the
// simulated 24C21 can be given; the write phase is timed from the start of its first
// write to the end of its last read-back, as the simulator decoded them.
//
// The limit of that phase: sixteen 8-byte pages, each one write cycle of the chip,
// plus the clocks of the bus at 100 kHz (10 us a clock) for the page writes (address,
// word address, 8 bytes) and the page read-backs (address, word address, address,
// 8 bytes), 9 clocks a byte.
//
//   bench_eeprom_pace
//
// Prints each run's time and its ratio to the limit (goal: paged within 1.5 times),
// then PASS, or FAIL (exit status 1) when a paged run takes more than 2 times the limit.
#include <cstdint>
#include <cstdio>

#include "bus/port.h"
#include "eeprom/ddc2421.h"
#include "link/port_lines.h"
#include "model/demo_model.h"
#include "model/sfd.h"
#include "process/clock.h"
#include "terminal/headless.h"
#include "console/keys.h"
#include "process/reset.h"
#include "sim/sim.h"

namespace {

constexpr int kPages = 16;
constexpr int kClocksPerPage = 9 * (10 + 11);
constexpr double kClockMs = 0.010;
constexpr double kGoal = 1.5;
constexpr double kFail = 2.0;

double limit_ms(int cycle_ms) { return kPages * (cycle_ms + kClocksPerPage * kClockMs); }

// The write phase of one run, in ms; negative when the chip did not end up holding the
// model's block.
double write_phase_ms(EepromPace pace, int cycle_ms) {
    platform::reset_all_state();
    platform::HeadlessFrontend fe;
    platform::RealClock clock;
    sim::SimMonitor monitor;
    monitor.set_ddc_write_cycle_ms(cycle_ms);
    platform::set_frontend(&fe);
    platform::set_clock(&clock);
    bus::set_port(&monitor);
    port_chk();
    FDATA = make_demo_model();
    set_eeprom_pace(pace);
    fe.keys({platform::kKeyEnter});
    write_2421();

    int64_t first = -1, last = -1;
    for (const bus::Transfer& t : monitor.transfers()) {
        if (first < 0 && t.address == 0xA0 && t.bytes.size() > 1) first = t.start_ns;
        if (first >= 0 && t.address == 0xA1) last = t.end_ns;
    }
    bool stored = true;
    for (int i = 0; i < 128; ++i)
        stored = stored && monitor.ddc(static_cast<uint8_t>(i)) == static_cast<uint8_t>(FDATA.DDC_Data.DATA[i]);
    bus::set_port(nullptr);
    platform::set_clock(nullptr);
    platform::set_frontend(nullptr);
    if (!stored || first < 0 || last < first) return -1;
    return static_cast<double>(last - first) / 1e6;
}

}  // namespace

int main() {
    bool pass = true;
    std::printf("WRITE 2421 write phase on the simulated monitor (bus unit %lld ns)\n",
                static_cast<long long>(platform::bus_unit_ns()));
    std::printf("%-8s %-7s %10s %10s %7s\n", "cycle", "pace", "time ms", "limit ms", "ratio");
    for (int cycle : {sim::SimMonitor::kMinDdcCycleMs, 5, sim::SimMonitor::kMaxDdcCycleMs}) {
        const double limit = limit_ms(cycle);
        for (EepromPace pace : {EepromPace::Fixed, EepromPace::Paged}) {
            const bool paged = pace == EepromPace::Paged;
            const double t = write_phase_ms(pace, cycle);
            if (t < 0) {
                std::printf("%5d ms %-7s   the chip does not hold the model's block\n", cycle, paged ? "paged" : "fixed");
                pass = false;
                continue;
            }
            const double ratio = t / limit;
            std::printf("%5d ms %-7s %10.1f %10.1f %6.2fx%s\n", cycle, paged ? "paged" : "fixed", t, limit, ratio,
                        paged ? (ratio <= kGoal ? "" : ratio <= kFail ? "  (above the goal)" : "  (too slow)") : "");
            if (paged && ratio > kFail) pass = false;
        }
    }
    std::printf("goal: paged within %.1f times the limit; fails above %.1f times\n", kGoal, kFail);
    std::printf("%s\n", pass ? "PASS" : "FAIL");
    return pass ? 0 : 1;
}
