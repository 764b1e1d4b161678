// Bus timing on the simulated monitor: runs frames, records the line levels as a VCD
// file, and measures from those levels how long each byte takes on the wire, from
// the falling clock edge that ends one acknowledge to the one that ends the next.
// A byte write is 98 bus units; the measured time per byte must stay within 10 %
// of that. Exit status 0 when it does, 1 when not.
//
// A Delay unit is a busy wait against the clock; on the real clock it lasts a little
// longer than asked (the clock readings themselves take time), so the unit is
// measured first and the byte time is given in measured units as well as in the
// nominal ones. What remains over 98 measured units is what the line operations
// and the port accesses add.
//
//   bench_bus_timing [--virtual] [--frames N] [--unit-ns NS]
//
// The real clock is the default, so the figure includes what the port accesses
// themselves cost; --virtual counts the units alone.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "link/monitor.h"
#include "link/port_lines.h"
#include "platform/clock.h"
#include "platform/port.h"
#include "sim/sim.h"

namespace {

constexpr double kUnitsPerByte = 98.0;
constexpr double kTolerance = 0.10;

// Byte times in ns from a VCD file of SCL (!) and SDA (").
std::vector<double> byte_times(const std::string& path, std::string* problem) {
    std::ifstream in(path);
    std::vector<double> out;
    bool scl = true, sda = true, defs = false;
    long long t = 0;
    int falls = -1;  // SCL falls since the last start; -1 outside a transfer
    long long last_byte_end = -1;
    for (std::string l; std::getline(in, l);) {
        if (!defs) {
            defs = l == "$enddefinitions $end";
            continue;
        }
        if (l.empty() || l[0] == '$') continue;
        if (l[0] == '#') {
            t = std::atoll(l.c_str() + 1);
            continue;
        }
        if (l.size() != 2) {
            *problem = "bad VCD line: " + l;
            return out;
        }
        const bool level = l[0] == '1';
        if (l[1] == '!') {
            if (scl && !level && falls >= 0) {
                ++falls;
                // The start's own fall is the first; every ninth after it ends a byte.
                if (falls > 1 && (falls - 1) % 9 == 0) {
                    if (last_byte_end >= 0) out.push_back(static_cast<double>(t - last_byte_end));
                    last_byte_end = t;
                }
            }
            scl = level;
        } else {
            if (scl && sda && !level) {  // start
                falls = 0;
                last_byte_end = -1;
            } else if (scl && !sda && level) {  // stop
                falls = -1;
            }
            sda = level;
        }
    }
    if (!defs) *problem = "no VCD header";
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    bool use_virtual = false;
    int frames = 400;
    long long unit_ns = 1000;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--virtual")) {
            use_virtual = true;
        } else if (!std::strcmp(argv[i], "--frames") && i + 1 < argc) {
            frames = std::max(1, std::atoi(argv[++i]));
        } else if (!std::strcmp(argv[i], "--unit-ns") && i + 1 < argc) {
            unit_ns = std::max(1LL, std::atoll(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: %s [--virtual] [--frames N] [--unit-ns NS]\n", argv[0]);
            return 2;
        }
    }

    platform::VirtualClock vclock;
    if (use_virtual) platform::set_clock(&vclock);
    platform::set_bus_unit_ns(unit_ns);

    char path[] = "/tmp/iicadj-bus-timing-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) {
        std::perror("mkstemp");
        return 2;
    }
    close(fd);

    // The real length of one Delay unit.
    const int kCalibration = 200000;
    const int64_t c0 = platform::clock().now_ns();
    for (int i = 0; i < kCalibration; ++i) platform::bus_unit_wait();
    const double measured_unit =
        use_virtual ? static_cast<double>(unit_ns)
                    : static_cast<double>(platform::clock().now_ns() - c0) / kCalibration;

    std::vector<double> times;
    std::string problem;
    {
        sim::SimMonitor sim;
        platform::set_port(&sim);
        port_chk();
        sim.vcd_to(path);
        uint8_t data[16];
        for (int i = 0; i < frames; ++i) {
            for (int k = 0; k < 16; ++k) data[k] = static_cast<uint8_t>(i * 31 + k * 7);
            if (i % 2)
                set_vcp(static_cast<unsigned char>(0x10 + i % 16), static_cast<unsigned char>(i));
            else
                block_write(0xA8, static_cast<unsigned char>(16 * (i % 16)), data);
        }
        sim.vcd_to("");
        platform::set_port(nullptr);
        times = byte_times(path, &problem);
    }
    std::remove(path);
    if (!problem.empty() || times.empty()) {
        std::fprintf(stderr, "bench_bus_timing: %s\n", problem.empty() ? "no bytes measured" : problem.c_str());
        return 2;
    }

    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    double sum = 0;
    for (double t : times) sum += t;
    const double mean = sum / static_cast<double>(times.size());
    const double median = sorted[sorted.size() / 2];
    const double p95 = sorted[sorted.size() * 95 / 100];
    const double u = static_cast<double>(unit_ns);

    const double mu = measured_unit;
    std::printf("bus timing on the simulated monitor (%s clock)\n", use_virtual ? "virtual" : "real");
    std::printf("Delay unit          %lld ns asked, %.1f ns measured\n", unit_ns, mu);
    std::printf("bytes measured      %zu in %d frames\n", times.size(), frames);
    std::printf("                    measured units  nominal units        us\n");
    std::printf("expected per byte   %14.1f %14.1f %9.2f\n", kUnitsPerByte, kUnitsPerByte * mu / u,
                kUnitsPerByte * mu / 1000.0);
    std::printf("median per byte     %14.1f %14.1f %9.2f\n", median / mu, median / u, median / 1000.0);
    std::printf("mean per byte       %14.1f %14.1f %9.2f\n", mean / mu, mean / u, mean / 1000.0);
    std::printf("95th percentile     %14.1f %14.1f %9.2f\n", p95 / mu, p95 / u, p95 / 1000.0);
    std::printf("shortest, longest   %6.1f, %.1f measured units\n", sorted.front() / mu, sorted.back() / mu);
    std::printf("port accesses add   %.2f us per byte\n", (median - kUnitsPerByte * mu) / 1000.0);

    // The verdict goes by the median, which a pre-empted byte here and there does not move,
    // in units of the length asked for: that is the bus speed the monitor sees.
    const double deviation = median / u / kUnitsPerByte - 1.0;
    const bool ok = deviation >= -kTolerance && deviation <= kTolerance;
    std::printf("deviation           %+.1f %% (limit +/- %.0f %%): %s\n", deviation * 100.0, kTolerance * 100.0,
                ok ? "within" : "OUTSIDE");
    return ok ? 0 : 1;
}
