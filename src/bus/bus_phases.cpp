// A VCD recording read back and cut into I2C phases and bytes with their lengths.
#include "bus/bus_phases.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace bus {

namespace {
constexpr int64_t kNone = -1;
}

const char* phase_name(Phase p) {
    switch (p) {
    case Phase::scl_high: return "SCL high";
    case Phase::scl_low: return "SCL low";
    case Phase::scl_period: return "SCL period";
    case Phase::data_setup: return "data set-up";
    case Phase::start_hold: return "start hold";
    case Phase::restart_setup: return "repeated-start set-up";
    case Phase::stop_setup: return "stop set-up";
    case Phase::bus_free: return "bus free";
    }
    return "?";
}

int64_t phase_floor_ns(Phase p) {
    switch (p) {
    case Phase::scl_high: return 4000;
    case Phase::scl_low: return 4700;
    case Phase::scl_period: return 10000;
    case Phase::data_setup: return 250;
    case Phase::start_hold: return 4000;
    case Phase::restart_setup: return 4700;
    case Phase::stop_setup: return 4000;
    case Phase::bus_free: return 4700;
    }
    return 0;
}

platform::Outcome<std::vector<LineLevels>> read_vcd(const std::string& path) {
    std::ifstream in(path);
    if (!in) return platform::failure("cannot read " + path + ": " + std::strerror(errno));
    std::vector<LineLevels> out;
    LineLevels now;
    bool defs = false;
    int64_t step_ns = 1;  // the timescale; 1 ns unless the header says otherwise
    for (std::string l; std::getline(in, l);) {
        if (!defs) {
            defs = l == "$enddefinitions $end";
            long long n = 0;
            char unit[3] = {};
            if (std::sscanf(l.c_str(), "$timescale %lld%2s $end", &n, unit) == 2 && n > 0)
                step_ns = n * (std::strcmp(unit, "us") == 0 ? 1000 : std::strcmp(unit, "ms") == 0 ? 1000000 : 1);
            continue;
        }
        if (l.empty() || l[0] == '$') continue;
        if (l[0] == '#') {
            now.t_ns = std::atoll(l.c_str() + 1) * step_ns;
            continue;
        }
        if (l.size() != 2 || (l[0] != '0' && l[0] != '1') || (l[1] != '!' && l[1] != '"'))
            return platform::failure(path + ": not a line of the bus recording: " + l);
        (l[1] == '!' ? now.scl : now.sda) = l[0] == '1';
        out.push_back(now);
    }
    if (!defs) return platform::failure(path + ": no VCD header");
    return out;
}

BusTiming measure_bus(const std::vector<LineLevels>& levels) {
    BusTiming out;
    auto phase = [&](Phase p, int64_t t, int64_t since) {
        if (since != kNone) out.phases.push_back({p, t, t - since});
    };
    bool scl = true, sda = true;
    bool in_transfer = false;
    bool read_transfer = false;
    int64_t scl_rise = kNone, scl_fall = kNone, sda_change = kNone, start = kNone, stop = kNone;
    int falls = -1;  // SCL falls since the latest start; -1 outside a transfer
    int64_t byte_begin = kNone;
    for (const LineLevels& l : levels) {
        const int64_t t = l.t_ns;
        if (l.scl != scl) {
            if (l.scl) {  // rise
                if (in_transfer) {
                    phase(Phase::scl_low, t, scl_fall);
                    phase(Phase::scl_period, t, scl_rise);
                    phase(Phase::data_setup, t, sda_change);
                }
                sda_change = kNone;
                scl_rise = t;
                // The address byte's eighth bit, the read bit, is on SDA at this rise.
                if (falls == 8) read_transfer = l.sda;
            } else {  // fall
                if (in_transfer) {
                    phase(Phase::scl_high, t, scl_rise);
                    if (start != kNone) phase(Phase::start_hold, t, start);
                    start = kNone;
                    if (falls >= 0) {
                        ++falls;
                        if (falls == 1) {
                            byte_begin = t;
                        } else if ((falls - 1) % 9 == 0) {
                            const bool first = falls == 10;
                            out.bytes.push_back({read_transfer && !first, first, t, t - byte_begin});
                            byte_begin = t;
                        }
                    }
                }
                scl_fall = t;
            }
            scl = l.scl;
        }
        if (l.sda != sda) {
            if (!scl) {
                sda_change = t;
            } else if (!l.sda) {  // start or repeated start
                if (in_transfer)
                    phase(Phase::restart_setup, t, scl_rise);
                else
                    phase(Phase::bus_free, t, stop);
                in_transfer = true;
                start = t;
                falls = 0;
            } else {  // stop
                if (in_transfer) phase(Phase::stop_setup, t, scl_rise);
                in_transfer = false;
                falls = -1;
                stop = t;
            }
            sda = l.sda;
        }
    }
    return out;
}

}  // namespace bus
