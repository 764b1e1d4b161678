// The program's own bus, measured from its own recording. A session of set-value
// frames, a memory read request with its 128-byte read phase, 24C21 random reads
// (with their repeated starts) and a 24C21 sequential read runs on the simulated
// monitor with the bus recorded as a VCD file; the file is read back and cut into
// I2C phases and bytes.
//
// Per phase class: the shortest, median and longest length against the standard-
// mode floor and against the nominal length (units x unit) of the phase the class is
// named after. Per byte class: the median length against what the byte should last,
// the sum over its phases of the longer of units and floor, which is the same
// session measured on a virtual clock (no time passes but what the master waits).
//
// Fails (exit status 1) when any phase is below its floor, or the median byte of a
// class is off what it should last by more than 2 %.
//
//   bench_bus_timing [--rounds N] [--unit-ns NS]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "bus/bus_phases.h"
#include "bus/port.h"
#include "eeprom/ddc2421.h"
#include "link/monitor.h"
#include "link/port_lines.h"
#include "process/clock.h"
#include "sim/sim.h"

namespace {

constexpr double kByteTolerance = 0.02;

// One round of the session.
void session_round(int round) {
    for (int i = 0; i < 8; ++i) set_vcp(static_cast<unsigned char>(0x10 + i), static_cast<unsigned char>(round + i));
    memory_read_request(0xAE, 0x80);
    platform::delay_ms(100);  // the monitor's read data is ready after the request
    uint8_t data[128];
    read_phase(data, 128);
    for (int a = 0; a < 4; ++a) Read2421(static_cast<unsigned char>(a));
    read_2421_chip(data);
}

// The session recorded on the clock in use; false with a reason on failure.
bool record(int rounds, bus::BusTiming* out, std::string* error) {
    char path[] = "/tmp/iicadj-bus-timing-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) {
        *error = "mkstemp failed";
        return false;
    }
    close(fd);
    std::vector<bus::LineLevels> levels;
    bool ok = true;
    {
        sim::SimMonitor sim;
        bus::set_port(&sim);
        port_chk();
        (void)sim.vcd_to(path);
        for (int r = 0; r < rounds; ++r) session_round(r);
        (void)sim.vcd_to("");
        const std::string problem = sim.problem();
        bus::set_port(nullptr);
        if (!problem.empty()) {
            *error = problem;
            ok = false;
        }
    }
    if (ok) {
        platform::Outcome<std::vector<bus::LineLevels>> read = bus::read_vcd(path);
        ok = platform::said(read, error);
        if (ok) levels = std::move(*read);
    }
    std::remove(path);
    if (ok) *out = bus::measure_bus(levels);
    return ok;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 10;
    long long unit_ns = 1000;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else if (!std::strcmp(argv[i], "--unit-ns") && i + 1 < argc) {
            unit_ns = std::atoll(argv[++i]);
            if (unit_ns < 1 || unit_ns > bus_timing::kMaxUnitNs) {
                std::fprintf(stderr, "%s: --unit-ns takes 1 to %lld\n", argv[0],
                             static_cast<long long>(bus_timing::kMaxUnitNs));
                return 2;
            }
        } else {
            std::fprintf(stderr, "usage: %s [--rounds N] [--unit-ns NS]\n", argv[0]);
            return 2;
        }
    }
    platform::set_bus_unit_ns(unit_ns);

    // What the bus should do: the same session where only the master's waits take time.
    bus::BusTiming ideal, real;
    std::string error;
    platform::VirtualClock vclock;
    platform::set_clock(&vclock);
    const bool ideal_ok = record(1, &ideal, &error);
    platform::set_clock(nullptr);
    if (!ideal_ok || !record(rounds, &real, &error)) {
        std::fprintf(stderr, "bench_bus_timing: %s\n", error.c_str());
        return 2;
    }
    if (real.bytes.size() != ideal.bytes.size() * static_cast<size_t>(rounds)) {
        std::fprintf(stderr, "bench_bus_timing: %zu bytes recorded, %zu expected\n", real.bytes.size(),
                     ideal.bytes.size() * static_cast<size_t>(rounds));
        return 2;
    }

    bool ok = true;
    const double u = static_cast<double>(unit_ns);
    std::printf("bus of the program on the simulated monitor, real clock, unit %lld ns, %d rounds\n", unit_ns,
                rounds);
    // Per phase class; "nominal" is the median of the class in the ideal session,
    // where each phase lasts exactly the longer of its units and its floor.
    std::printf("\n%-22s %7s %9s %9s %9s %9s %9s  %s\n", "phase (us)", "count", "floor", "nominal", "shortest",
                "median", "longest", "");
    for (int k = 0; k < bus::kPhaseKinds; ++k) {
        const auto p = static_cast<bus::Phase>(k);
        std::vector<double> v, want;
        for (const auto& ph : real.phases)
            if (ph.phase == p) v.push_back(static_cast<double>(ph.len_ns));
        for (const auto& ph : ideal.phases)
            if (ph.phase == p) want.push_back(static_cast<double>(ph.len_ns));
        if (v.empty()) continue;
        const double lo = *std::min_element(v.begin(), v.end());
        const double hi = *std::max_element(v.begin(), v.end());
        const double floor = static_cast<double>(bus::phase_floor_ns(p));
        const bool below = lo < floor;
        if (below) ok = false;
        std::printf("%-22s %7zu %9.3f %9.3f %9.3f %9.3f %9.3f  %s\n", bus::phase_name(p), v.size(), floor / 1000,
                    median(want) / 1000, lo / 1000, median(v) / 1000, hi / 1000, below ? "BELOW ITS FLOOR" : "ok");
    }

    std::printf("\n%-34s %7s %9s %9s %9s %8s  %s\n", "byte (us)", "count", "nominal", "should", "median", "ratio",
                "");
    struct ByteClass {
        const char* name;
        bool read, address;
        int nominal_units;
    };
    const ByteClass classes[] = {{"write byte with acknowledge", false, false, 98},
                                 {"read byte with acknowledge", true, false, 0},
                                 {"address byte after its start", false, true, 27 + 98}};
    double write_median = 0, read_median = 0;
    for (const ByteClass& c : classes) {
        std::vector<double> ratios, lens, should;
        for (size_t i = 0; i < real.bytes.size(); ++i) {
            const auto& b = real.bytes[i];
            const auto& want = ideal.bytes[i % ideal.bytes.size()];
            if (b.read != c.read || b.address != c.address) continue;
            ratios.push_back(static_cast<double>(b.len_ns) / static_cast<double>(want.len_ns));
            lens.push_back(static_cast<double>(b.len_ns));
            should.push_back(static_cast<double>(want.len_ns));
        }
        if (lens.empty()) continue;
        const double r = median(ratios);
        const bool off = r < 1.0 - kByteTolerance || r > 1.0 + kByteTolerance;
        if (off && !c.address) ok = false;
        if (!c.read && !c.address) write_median = median(lens);
        if (c.read) read_median = median(lens);
        char nominal[16] = "varies";
        if (c.nominal_units) std::snprintf(nominal, sizeof nominal, "%.3f", c.nominal_units * u / 1000);
        std::printf("%-34s %7zu %9s %9.3f %9.3f %8.4f  %s\n", c.name, lens.size(), nominal, median(should) / 1000,
                    median(lens) / 1000, r, c.address ? "(not judged)" : off ? "OFF BY MORE THAN 2 %" : "ok");
    }

    // The read rate of the read phase: its clock periods inside the bytes.
    std::vector<double> periods;
    for (const auto& ph : real.phases)
        if (ph.phase == bus::Phase::scl_period) periods.push_back(static_cast<double>(ph.len_ns));
    std::printf("\nmedian SCL period %.3f us (%.1f kHz)\n", median(periods) / 1000, 1e6 / median(periods));
    if (read_median > 0)
        std::printf("read rate, 9 clocks per median read byte: %.1f kHz\n", 9e6 / read_median);
    if (write_median > 0 && unit_ns >= 1000)
        std::printf("measured unit (median write byte / 98) %.1f ns\n", write_median / 98.0);
    std::printf("\nverdict: %s\n", ok ? "every phase at or above its floor, bytes within 2 %" : "FAILED");
    return ok ? 0 : 1;
}
