// The check of the port's two lines: the readings and what they say.
#include "link/line_check.h"

#include "link/port_lines.h"

namespace i2c {

// Exercises the two bus lines one at a time and turns what is sensed into fault messages. Each
// line is first read released, then pulled low while the other is released, and both are read
// after each pull, so a pull that reaches the other line shows. The readings go into one struct,
// which line_faults judges without touching the port.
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
    // Each release of SCL sets clock_held anew, so it must be copied before SCL is released again;
    // this is the release after the pull.
    r.scl_held = adapter().clock_held;
    SDA_LO();  // with SCL high: a start condition, ended by the stop below
    r.sda_pulled_low = getSDA() == 0;
    r.scl_stays_high_for_sda = getSCL() == 1;
    SDA_HI();
    return r;
}

std::vector<std::string> line_faults(const LineReadings& r) {
    std::vector<std::string> out;
    // A clock that was never high falls through to the held-low cases below.
    if (r.scl_held && r.scl_released_high) {
        out.push_back("SCL stays low longer than " + std::to_string(bus_timing::kClockHeldLimitNs / 1000000) +
                      " ms after the port releases it: the clock was held low (by the monitor)");
        return out;
    }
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
        // At most one line is low here, since both low has returned above.
        if (!l.released_high) {
            out.push_back(n + " is held low (by the monitor, a short, or a missing pull-up)");
        } else if (!l.pulled_low) {
            out.push_back(n + " does not go low when the port pulls it: the adapter's " + n + " driver");
        } else if (l.other_released_high && !l.other_stays_high && !joined) {
            // Joined lines match both rows, so the flag keeps the second from repeating the
            // message.
            out.push_back("pulling " + n + " low pulls " + l.other + " low too: the lines are joined");
            joined = true;
        }
    }
    return out;
}

}  // namespace i2c
