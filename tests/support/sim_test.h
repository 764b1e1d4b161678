// Fixture for the code that talks to the simulated monitor: the program state of a
// fresh start, the simulator on the port as the program finds it at start-up, and a
// clock that lets a test look at the screen at every pause.
#pragma once
#include <cstdint>
#include <vector>

#include "bus/port.h"
#include "link/port_lines.h"
#include "console/textmem.h"
#include "sim/sim.h"
#include "support/harness.h"

namespace testing_support {

// Puts the simulator under Fixture (AppTest or a fixture built on it).
template <class Fixture>
class WithSimMonitor : public Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        platform::set_clock(&watch);
        bus::set_port(&sim);
        port_chk();  // the lines go to the port in use, as at start-up
        sim.clear_log();
    }

    // Write frames to the monitor (the address-only presence probes left out).
    std::vector<sim::MonitorFrame> sent() const {
        std::vector<sim::MonitorFrame> out;
        for (const auto& f : sim.frames())
            if (f.bytes.size() > 1) out.push_back(f);
        return out;
    }
    // Bytes of each sent frame.
    std::vector<std::vector<uint8_t>> sent_bytes() const {
        std::vector<std::vector<uint8_t>> out;
        for (const auto& f : sent()) out.push_back(f.bytes);
        return out;
    }

    // The 1-based area from left, top to right, bottom is blank light grey again, as
    // a dialog or screen leaves it.
    static void expect_cleared(int left, int top, int right, int bottom) {
        for (int row = top; row <= bottom; ++row)
            for (int col = left; col <= right; ++col) {
                ASSERT_EQ(platform::cell_char(col - 1, row - 1), ' ') << col << "," << row << "\n" << screen_dump();
                ASSERT_EQ(platform::cell_attr(col - 1, row - 1) & 0x70, 0x70) << col << "," << row;
            }
    }

    static int64_t ms(int64_t ns) { return ns / 1000000; }

    PauseWatchClock watch;
    sim::SimMonitor sim;
};

using SimTest = WithSimMonitor<AppTest>;

// A device file handed on to another (the simulated monitor's stand-in), so that a
// wrapper such as a recording can own it.
class Through final : public bus::I2cDevFile {
public:
    explicit Through(bus::I2cDevFile& f) : f_(f) {}
    int funcs(unsigned long* mask) override { return f_.funcs(mask); }
    int rdwr(i2c_rdwr_ioctl_data* d) override { return f_.rdwr(d); }

private:
    bus::I2cDevFile& f_;
};

// The set-value frame 6E 50 84 03 code 00 value check.
inline std::vector<uint8_t> vcp_frame(uint8_t code, uint8_t value) {
    std::vector<uint8_t> f{0x6E, 0x50, 0x84, 0x03, code, 0x00, value};
    uint8_t check = 0;
    for (uint8_t b : f) check ^= b;
    f.push_back(check);
    return f;
}

}  // namespace testing_support
