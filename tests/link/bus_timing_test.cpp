// The master's timing, read from the program's own recording of the bus: every phase
// of a recorded session at or above its standard-mode floor, at the default unit and
// at one so short that the floors alone set the pace.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "bus/bus_phases.h"
#include "bus/port.h"
#include "eeprom/ddc2421.h"
#include "link/i2c_master.h"
#include "link/monitor.h"
#include "link/port_lines.h"
#include "process/clock.h"
#include "console/conio.h"
#include "console/keys.h"
#include "sim/sim.h"
#include "support/harness.h"

namespace {

// On the virtual clock every phase lasts exactly what the master waited, a multiple
// of the recording's resolution wherever a floor sets it; the check allows only for
// rounding.
constexpr int64_t kVcdOrderNs = 2;

struct Session {
    const char* name;
    std::function<void()> run;
    bus::Phase must_have;  // a phase the session is there to show
};

void sequential_2421_read() {
    uint8_t chip[128];
    read_2421_chip(chip);
}

const Session kSessions[] = {
    {"set-value frames", [] { for (int i = 0; i < 4; ++i) set_vcp(0x10, static_cast<unsigned char>(i)); },
     bus::Phase::bus_free},
    {"memory read request and its 128-byte read phase",
     [] {
         memory_read_request(0xAE, 0x80);
         platform::delay_ms(100);
         uint8_t data[128];
         read_phase(data, 128);
     },
     bus::Phase::stop_setup},
    {"24C21 byte writes and random reads (repeated starts)",
     [] {
         for (int a = 0; a < 3; ++a) {
             Write2421(static_cast<unsigned char>(a), 0x5A);
             platform::delay_ms(10);
             Read2421(static_cast<unsigned char>(a));
         }
     },
     bus::Phase::restart_setup},
    {"24C21 sequential read", sequential_2421_read, bus::Phase::data_setup},
};

class BusRecordingTest : public testing_support::AppTest {
protected:
    bus::BusTiming record(const Session& s) {
        std::vector<bus::LineLevels> levels;
        {
            sim::SimMonitor monitor;
            bus::set_port(&monitor);
            port_chk();
            (void)monitor.vcd_to("bus.vcd");
            s.run();
            (void)monitor.vcd_to("");
            bus::set_port(nullptr);
        }
        std::string error;
        platform::Outcome<std::vector<bus::LineLevels>> read = bus::read_vcd("bus.vcd");
        if (read) levels = std::move(*read);
        EXPECT_TRUE(platform::said(read, &error)) << error;
        return bus::measure_bus(levels);
    }
};

class BusTimingTest : public BusRecordingTest, public testing::WithParamInterface<int64_t> {};

TEST_P(BusTimingTest, EveryRecordedPhaseKeepsItsFloor) {
    platform::set_bus_unit_ns(GetParam());
    for (const Session& s : kSessions) {
        SCOPED_TRACE(s.name);
        const bus::BusTiming t = record(s);
        ASSERT_FALSE(t.bytes.empty());
        int seen[bus::kPhaseKinds] = {};
        for (const bus::PhaseLength& p : t.phases) {
            ++seen[static_cast<int>(p.phase)];
            ASSERT_GE(p.len_ns, bus::phase_floor_ns(p.phase) - kVcdOrderNs)
                << bus::phase_name(p.phase) << " ending at " << p.t_ns << " ns";
        }
        EXPECT_GT(seen[static_cast<int>(s.must_have)], 0) << bus::phase_name(s.must_have);
    }
}

INSTANTIATE_TEST_SUITE_P(UnitLengths, BusTimingTest, testing::Values(int64_t{1000}, int64_t{250}));

TEST_F(BusRecordingTest, AtTheDefaultUnitAByteWriteStaysAtItsNominalLength) {
    const bus::BusTiming t = record(kSessions[0]);
    int writes = 0;
    for (const bus::ByteLength& b : t.bytes) {
        if (b.read || b.address) continue;
        ++writes;
        EXPECT_NEAR(static_cast<double>(b.len_ns), 98 * 1000.0, kVcdOrderNs) << "byte ending at " << b.t_ns;
    }
    EXPECT_EQ(writes, 4 * 7);
}


}  // namespace

namespace {

class LongUnitTest : public testing_support::AppTest {};

TEST_F(LongUnitTest, EscBetweenBytesGivesUpALongTransferAndStaysForTheScreen) {
    platform::set_bus_unit_ns(bus_timing::kMaxUnitNs);
    sim::SimMonitor monitor;
    bus::set_port(&monitor);
    port_chk();
    fe.key(platform::kKeyEsc);
    const int64_t t0 = clk.now_ns();
    sequential_2421_read();
    // A byte is under 10 ms at this unit; the keyboard is looked at after 20 ms.
    EXPECT_LT(clk.now_ns() - t0, 40 * int64_t{1000000});
    EXPECT_TRUE(bus_cancelled());
    ASSERT_TRUE(kbhit());
    EXPECT_EQ(getch(), 27);
    // The bus was left idle and the next transfer runs in full.
    EXPECT_TRUE(monitor.scl() && monitor.sda());
    EXPECT_EQ(Read2421(0), monitor.ddc(0));
    EXPECT_FALSE(bus_cancelled());
    bus::set_port(nullptr);
}

TEST_F(LongUnitTest, AtTheDefaultUnitATransferLeavesTheKeysAlone) {
    sim::SimMonitor monitor;
    bus::set_port(&monitor);
    port_chk();
    fe.key(platform::kKeyEsc);
    sequential_2421_read();
    EXPECT_FALSE(bus_cancelled());
    EXPECT_EQ(fe.keys_left(), 1u);  // not even taken into the queue
    bus::set_port(nullptr);
}

}  // namespace
