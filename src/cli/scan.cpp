// `iicadj scan`: a look at the bench before the operator starts. On the program's
// own port lines, each line is tried first; then every address from 0x08 to 0x77 is
// offered an address-only write, and the ones that acknowledge are shown in a grid
// (the monitor's microcontroller answers at 37, the 24C21 at 50). Standard output
// only; no file is written.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/backend.h"
#include "cli/cli.h"
#include "cli/commands.h"
#include "cli/options.h"
#include "link/bus.h"
#include "link/port_lines.h"

namespace cli {

namespace {

constexpr int kFirst = 0x08;
constexpr int kLast = 0x77;
constexpr int kMonitor = 0x37;  // 0x6E/0x6F
constexpr int kDdc = 0x50;      // 0xA0/0xA1

// The two lines, each released and each pulled low alone, as the status register
// shows them.
struct LineReadings {
    bool scl_released_high, sda_released_high;
    bool scl_pulled_low, sda_stays_high_for_scl;
    bool sda_pulled_low, scl_stays_high_for_sda;
};

LineReadings read_lines() {
    LineReadings r{};
    SDA_HI();
    SCL_HI();
    r.scl_released_high = getSCL() == 1;
    r.sda_released_high = getSDA() == 1;
    SCL_LO();
    r.scl_pulled_low = getSCL() == 0;
    r.sda_stays_high_for_scl = getSDA() == 1;
    SCL_HI();
    SDA_LO();  // with SCL high: a start condition, ended by the stop below
    r.sda_pulled_low = getSDA() == 0;
    r.scl_stays_high_for_sda = getSCL() == 1;
    SDA_HI();
    return r;
}

// What the readings say, as far as two lines can tell; empty when both lines work.
std::vector<std::string> line_faults(const LineReadings& r) {
    std::vector<std::string> out;
    if (!r.scl_released_high && !r.sda_released_high) {
        out.push_back("both lines read low when released: no adapter, no pull-ups, or the monitor is not powered");
        return out;
    }
    if (r.scl_released_high && r.sda_released_high && !r.scl_pulled_low && !r.sda_pulled_low) {
        out.push_back("neither line goes low when the port pulls it: no adapter on the port");
        return out;
    }
    const struct {
        const char* name;
        bool released_high, pulled_low, other_released_high, other_stays_high;
        const char* other;
    } lines[] = {
        {"SCL", r.scl_released_high, r.scl_pulled_low, r.sda_released_high, r.sda_stays_high_for_scl, "SDA"},
        {"SDA", r.sda_released_high, r.sda_pulled_low, r.scl_released_high, r.scl_stays_high_for_sda, "SCL"},
    };
    bool joined = false;
    for (const auto& l : lines) {
        const std::string n = l.name;
        if (!l.released_high) {
            out.push_back(n + " is held low (by the monitor, a short, or a missing pull-up)");
        } else if (!l.pulled_low) {
            out.push_back(n + " does not go low when the port pulls it: the adapter's " + n + " driver");
        } else if (l.other_released_high && !l.other_stays_high && !joined) {
            out.push_back("pulling " + n + " low pulls " + l.other + " low too: the lines are joined");
            joined = true;
        }
    }
    return out;
}

int scan(const Settings& s) {
    platform::CommandFrontend watch;
    Backend b(s.backend);
    std::string err;
    if (!b.prepare(&err) || !b.attach(&err)) {
        std::printf("iicadj: %s\n", err.c_str());
        return kBadUsage;
    }
    port_chk();  // the port lines take their addresses from the backend
    return run_bus_work(watch, b, scan_bus);
}

}  // namespace

int scan_bus() {
    i2c::Bus& bus = i2c::bus();
    std::printf("Bus: %s\n", bus.name().c_str());

    bool usable = true;
    const std::string problem = bus.problem();
    if (!problem.empty()) {
        std::printf("No adapter: %s\n", problem.c_str());
        usable = false;
    } else if (bus.port_lines()) {
        const std::vector<std::string> faults = line_faults(read_lines());
        if (faults.empty()) std::printf("Lines: SCL and SDA high when released, each low only when pulled: good\n");
        for (const std::string& f : faults) std::printf("Lines: %s\n", f.c_str());
        usable = faults.empty();
    }

    bool answers[0x80] = {};
    std::string fault;
    if (usable) {
        std::printf("     0  1  2  3  4  5  6  7  8  9  a  b  c  d  e  f");
        for (int a = 0; a <= kLast; ++a) {
            if (a % 16 == 0) std::printf("\n%02x:", a);
            if (a < kFirst) {
                std::printf("   ");
                continue;
            }
            i2c::Message m = i2c::write_msg(static_cast<uint8_t>(a << 1), nullptr, 0);
            if (fault.empty()) fault = i2c::transfer(i2c::Lead::None, {&m, 1});
            answers[a] = fault.empty() && m.address_acked;
            if (!fault.empty())
                std::printf(" XX");
            else if (answers[a])
                std::printf(" %02x", a);
            else
                std::printf(" --");
        }
        std::printf("\n");
        // A bit-banging kernel adapter makes its start whatever SDA reads, so with SDA
        // held low every acknowledge reads as given.
        bool all = fault.empty();
        for (int a = kFirst; a <= kLast; ++a) all = all && answers[a];
        if (all) {
            fault = "every address answers: SDA held low, or the adapter does not read it";
            for (bool& a : answers) a = false;
        }
        if (!fault.empty()) std::printf("Bus fault: %s\n", fault.c_str());
    } else {
        std::printf("Addresses: not scanned, the bus cannot be used\n");
    }

    const bool monitor = answers[kMonitor];
    std::printf("Monitor (37, 0x6E/0x6F): %s\n", monitor ? "answers" : "does not answer");
    std::printf("24C21 EEPROM (50, 0xA0/0xA1): %s\n", answers[kDdc] ? "answers" : "does not answer");
    std::fflush(stdout);
    return monitor && fault.empty() ? kDone : kRefused;
}

void add_scan_command(std::vector<Command>& t) {
    t.push_back({"scan", nullptr, "[--port DEVICE | --i2c DEVICE | --sim [--sim-fault KIND]...]", 0, kScanOpts,
                 "the addresses that answer; line check", scan});
}

}  // namespace cli
