// Fixture for the dialogs and tools that talk to the simulated monitor: the program
// state of a fresh start, the simulator on the port, and a virtual clock that lets a
// test look at the screen at every pause.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "link/port_lines.h"
#include "platform/clock.h"
#include "platform/port.h"
#include "sim/sim.h"
#include "support/harness.h"

namespace testing_support {

// A virtual clock that calls on_pause(ms) before every pause, after the screen has
// been painted, so a test sees what the operator sees while the program waits.
class PauseWatchClock final : public platform::Clock {
public:
    std::function<void(int64_t ms)> on_pause;
    int64_t now_ns() override { return now_; }
    void sleep_ns(int64_t ns) override {
        if (on_pause) on_pause(ns / 1000000);
        if (ns > 0) now_ += ns;
    }
    void spin_ns(int64_t ns) override {
        if (ns > 0) now_ += ns;
    }

private:
    int64_t now_ = 0;
};

class SimTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        platform::set_clock(&watch);
        platform::set_port(&sim);
        port_chk();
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

    static int64_t ms(int64_t ns) { return ns / 1000000; }

    PauseWatchClock watch;
    sim::SimMonitor sim;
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
