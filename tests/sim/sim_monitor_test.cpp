// The simulated monitor: what its devices keep and answer, and its faults.
#include <gtest/gtest.h>

#include <vector>

#include "bus/port.h"
#include "link/i2c_master.h"
#include "link/monitor.h"
#include "link/port_lines.h"
#include "console/conio.h"
#include "sim/sim.h"
#include "support/harness.h"

namespace {

using Bytes = std::vector<uint8_t>;

class SimMonitorTest : public testing_support::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        bus::set_port(&sim);
        port_chk();
    }
    // A raw write transfer; returns the acknowledge samples (0 = acknowledged).
    std::vector<int> send(const Bytes& bytes, bool stop = true) {
        std::vector<int> acks;
        for (size_t i = 0; i < bytes.size(); ++i) acks.push_back(i == 0 ? IIC_START(bytes[i]) : IIC_SEND(bytes[i]));
        if (stop) IIC_STOP();
        return acks;
    }
    static Bytes with_check(Bytes f) {
        uint8_t x = 0;
        for (uint8_t b : f) x ^= b;
        f.push_back(x);
        return f;
    }
    uint8_t ddc_random_read(uint8_t addr) {
        IIC_START(0xA0);
        IIC_SEND(addr);
        IIC_START(0xA1);
        const int v = IIC_RECEIVE();
        IIC_STOP();
        return static_cast<uint8_t>(v);
    }
    Bytes ddc_sequential_read(uint8_t from, int n) {
        Bytes out;
        IIC_START(0xA0);
        IIC_SEND(from);
        IIC_START(0xA1);
        for (int i = 0; i < n; ++i) {
            out.push_back(static_cast<uint8_t>(IIC_RECEIVE()));
            if (i + 1 < n) IIC_SENDACK();
        }
        IIC_STOP();
        return out;
    }
    sim::SimMonitor sim;
};

TEST_F(SimMonitorTest, FreshMonitorContents) {
    EXPECT_EQ(sim.eeprom(0xA8, 0x00), 0xFF);
    EXPECT_EQ(sim.eeprom(0xAE, 0xFF), 0xFF);
    EXPECT_EQ(sim.chip(0x8C, 0x10), 0x00);
    EXPECT_EQ(sim.ddc(5), 0xFF);
    EXPECT_EQ(sim.ram(0x00), 0x5A);
    EXPECT_EQ(sim.ram(0xFF), 0xA5);
    EXPECT_EQ(sim.value(0xE2), -1);
    EXPECT_TRUE(sim.scl());
    EXPECT_TRUE(sim.sda());
    EXPECT_EQ(sim.read_status() & 0x10, 0);  // select clear: the port is there
}

TEST_F(SimMonitorTest, SetValueCodesChangeWhatTheMonitorKeeps) {
    set_vcp(0x38, 0x5D);
    EXPECT_TRUE(sim.adjust_mode());
    set_vcp(0xE2, 0);
    EXPECT_FALSE(sim.adjust_mode());
    set_vcp(0xE0, 0);
    EXPECT_TRUE(sim.adjust_mode());
    set_vcp(0x00, 0);
    set_vcp(0x00, 0);
    EXPECT_EQ(sim.degauss_count(), 2);
    set_vcp(0x66, 1);
    EXPECT_TRUE(sim.tv_mode());
    set_vcp(0x66, 0);
    EXPECT_FALSE(sim.tv_mode());
    set_vcp(0xE1, 1);
    EXPECT_TRUE(sim.full_scan());
    set_vcp(0x04, 0);
    EXPECT_FALSE(sim.full_scan());
    set_vcp(0xE3, 1);
    EXPECT_TRUE(sim.mode_info());

    sim.set_eeprom(0xAC, 0x10, 0x42);
    set_vcp(0xE4, 1);
    EXPECT_TRUE(sim.user_modes_erased());
    EXPECT_EQ(sim.eeprom(0xAC, 0x10), 0x42);
    set_vcp(0xE4, 0);
    EXPECT_EQ(sim.eeprom(0xAC, 0x10), 0xFF);
    EXPECT_EQ(sim.eeprom_erase_count(), 1);
}

TEST_F(SimMonitorTest, SaveCommandsKeepACopyOfTheValues) {
    set_vcp(0x10, 0x33);
    set_vcp(0xEA, 0);
    set_vcp(0x10, 0x34);
    set_vcp(0xEB, 2);
    set_vcp(0xEC, 0);
    ASSERT_EQ(sim.saves().size(), 3u);
    EXPECT_EQ(sim.saves()[0].code, 0xEA);
    EXPECT_EQ(sim.saves()[0].values[0x10], 0x33);
    EXPECT_EQ(sim.saves()[1].code, 0xEB);
    EXPECT_EQ(sim.saves()[1].value, 2);
    EXPECT_EQ(sim.saves()[1].values[0x10], 0x34);
    EXPECT_EQ(sim.saves()[2].values[0x11], -1);
    EXPECT_EQ(sim.saves()[2].time_ns, sim.frames().back().time_ns);
}

TEST_F(SimMonitorTest, FramesThatAreNotRightAreIgnored) {
    struct Case {
        const char* name;
        Bytes frame;
    };
    const Case cases[] = {
        {"source 0x51", with_check({0x6E, 0x51, 0x84, 0x03, 0x10, 0x00, 0x01})},
        {"length one short", with_check({0x6E, 0x50, 0x83, 0x03, 0x10, 0x00, 0x01})},
        {"opcode 0x02", with_check({0x6E, 0x50, 0x84, 0x02, 0x10, 0x00, 0x01})},
        {"check byte", {0x6E, 0x50, 0x84, 0x03, 0x10, 0x00, 0x01, 0x00}},
    };
    for (const Case& c : cases) {
        sim.clear_log();
        send(c.frame);
        ASSERT_EQ(sim.frames().size(), 1u) << c.name;
        EXPECT_FALSE(sim.frames()[0].valid) << c.name;
        EXPECT_FALSE(sim.frames()[0].problem.empty()) << c.name;
        EXPECT_EQ(sim.value(0x10), -1) << c.name;
    }
    // Cut off by a repeated start: not taken either.
    sim.clear_log();
    send(with_check({0x6E, 0x50, 0x84, 0x03, 0x10, 0x00, 0x01}), false);
    IIC_START(0x6E);
    IIC_STOP();
    ASSERT_EQ(sim.frames().size(), 1u);
    EXPECT_FALSE(sim.frames()[0].valid);
    EXPECT_EQ(sim.value(0x10), -1);
}

TEST_F(SimMonitorTest, DeviceWritesWrapWithinTheirBlock) {
    uint8_t data[16];
    for (int i = 0; i < 16; ++i) data[i] = static_cast<uint8_t>(0xC0 + i);
    block_write(0xA8, 0xF8, data);
    EXPECT_EQ(sim.eeprom(0xA8, 0xFF), 0xC7);
    EXPECT_EQ(sim.eeprom(0xA8, 0x00), 0xC8);
    EXPECT_EQ(sim.eeprom(0xAA, 0x00), 0xFF);
    // A device that is not there, and a write of 2 bytes: taken off the bus, not stored.
    send(with_check({0x6E, 0x50, 0x85, 0x03, 0xE8, 0x90, 0x01, 0x55}));
    send(with_check({0x6E, 0x50, 0x86, 0x03, 0xE8, 0x8C, 0x01, 0x55, 0x66}));
    EXPECT_EQ(sim.chip(0x8C, 0x01), 0x00);
    EXPECT_FALSE(sim.frames().back().problem.empty());
}

TEST_F(SimMonitorTest, MemoryReadOfAChipAndOfRam) {
    sim.set_chip(0x88, 0xFF, 0x12);
    sim.set_chip(0x88, 0x00, 0x34);
    memory_read_request(0x88, 0xFF);
    delay(100);
    uint8_t buf[2];
    read_phase(buf, 2);
    EXPECT_EQ(buf[0], 0x12);
    EXPECT_EQ(buf[1], 0x34);  // wraps within the chip's registers
    ram_read_request(0x7F);
    delay(100);
    uint8_t ram[128];
    read_phase(ram, 128);
    EXPECT_EQ(ram[0], 0x7F ^ 0x5A);
    EXPECT_EQ(ram[127], 0xFE ^ 0x5A);
    // Without a request the microcontroller has nothing to send.
    read_phase(buf, 2);
    EXPECT_EQ(buf[0], 0xFF);
}

TEST_F(SimMonitorTest, Ddc2421RandomAndSequentialReads) {
    for (int i = 0; i < 128; ++i) sim.set_ddc(static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i));
    EXPECT_EQ(ddc_random_read(0x00), 255);
    EXPECT_EQ(ddc_random_read(0x45), 255 - 0x45);
    const Bytes all = ddc_sequential_read(0x00, 128);
    for (int i = 0; i < 128; ++i) EXPECT_EQ(all[i], 255 - i) << i;
    // Sequential reads wrap at 128; a current-address read goes on from there.
    EXPECT_EQ(ddc_sequential_read(0x7E, 3), (Bytes{129, 128, 255}));
    IIC_START(0xA1);
    EXPECT_EQ(IIC_RECEIVE(), 254);
    IIC_STOP();
    // The random read's leading clocks with SDA released do no harm.
    IIC_RECEIVE();
    EXPECT_EQ(ddc_random_read(0x10), 255 - 0x10);
}

TEST_F(SimMonitorTest, Ddc2421WritesPagesThenIsBusyForItsWriteCycle) {
    EXPECT_EQ(send({0xA0, 0x06, 0x11, 0x22, 0x33}), (std::vector<int>{0, 0, 0, 0, 0}));
    EXPECT_EQ(sim.ddc(0x06), 0x11);
    EXPECT_EQ(sim.ddc(0x07), 0x22);
    EXPECT_EQ(sim.ddc(0x00), 0x33);  // wrapped within the 8-byte page
    EXPECT_EQ(sim.ddc(0x08), 0xFF);
    // During the write cycle nothing is acknowledged, not even the address.
    EXPECT_EQ(send({0xA0, 0x10, 0x99}), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(sim.ddc(0x10), 0xFF);
    delay(5);
    EXPECT_EQ(send({0xA0, 0x10, 0x99}), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(sim.ddc(0x10), 0x99);
    // The word address alone starts no write cycle.
    delay(5);
    send({0xA0, 0x20});
    EXPECT_EQ(send({0xA0, 0x21, 0x01})[0], 0);

    // A set cycle, and one out of the range 3-10 ms taken as its nearest end: a 16-byte
    // write stays in its page, and the address is refused until the cycle is over.
    const struct {
        int set_ms, cycle_ms;
    } cycles[] = {{3, 3}, {10, 10}, {1, 3}, {25, 10}};
    for (const auto& c : cycles) {
        SCOPED_TRACE(c.set_ms);
        delay(10);
        sim.set_ddc_write_cycle_ms(c.set_ms);
        Bytes page{0xA0, 0x40};
        for (int i = 0; i < 16; ++i) page.push_back(static_cast<uint8_t>(c.set_ms + i));
        send(page);
        for (int i = 0; i < 8; ++i) EXPECT_EQ(sim.ddc(static_cast<uint8_t>(0x40 + i)), c.set_ms + 8 + i) << i;
        EXPECT_EQ(sim.ddc(0x48), 0xFF);
        delay(static_cast<unsigned>(c.cycle_ms - 1));
        EXPECT_EQ(send({0xA0})[0], 1);
        delay(1);
        EXPECT_EQ(send({0xA0})[0], 0);
    }
}

TEST_F(SimMonitorTest, FaultsAsTheBusShowsThem) {
    struct Case {
        const char* name;
        sim::Faults faults;
        int probe;           // presence_chk
        int set;             // set_vcp
        bool frame_taken;
        uint8_t ddc0;        // the 24C21 read of address 0
    };
    sim::Faults absent, stuck, stretch, no2421, nack0;
    absent.absent = true;
    stuck.stuck_sda = true;
    stretch.stretch = true;
    no2421.no_2421 = true;
    nack0.nack_byte = 0;
    const Case cases[] = {
        {"none", {}, 0, 1, true, 0x42},
        {"absent", absent, 1, 0, false, 0xFF},
        // SDA held low is a bus fault: no start is made, nothing counts as acknowledged.
        {"stuck SDA", stuck, 1, 0, false, 0xFF},
        {"stretch", stretch, 0, 1, true, 0x42},
        {"no 24C21", no2421, 0, 1, true, 0xFF},
        {"address not acknowledged", nack0, 1, 0, false, 0x42},
    };
    sim.set_ddc(0, 0x42);
    for (const Case& c : cases) {
        sim.faults = c.faults;
        sim.clear_log();
        EXPECT_EQ(presence_chk(), c.probe) << c.name;
        EXPECT_EQ(set_vcp(0x20, 0x01), c.set) << c.name;
        EXPECT_EQ(!sim.frames().empty() && sim.frames().back().valid, c.frame_taken) << c.name;
        EXPECT_EQ(ddc_random_read(0), c.ddc0) << c.name;
    }
}

// Counts the status readings the master makes.
class CountingPort final : public bus::Port {
public:
    explicit CountingPort(bus::Port& inner) : inner_(inner) {}
    void write_data(uint8_t v) override { inner_.write_data(v); }
    uint8_t read_status() override {
        ++reads;
        return inner_.read_status();
    }
    int reads = 0;

private:
    bus::Port& inner_;
};

TEST_F(SimMonitorTest, StretchedClockMakesTheMasterWait) {
    CountingPort counting(sim);
    bus::set_port(&counting);
    int reads[2];
    int64_t took[2];
    for (bool stretch : {false, true}) {
        sim.faults.stretch = stretch;
        counting.reads = 0;
        const int64_t t0 = clk.now_ns();
        EXPECT_EQ(set_vcp(0x20, stretch ? 0x05 : 0x04), 1);
        took[stretch] = clk.now_ns() - t0;
        reads[stretch] = counting.reads;
    }
    EXPECT_EQ(sim.value(0x20), 0x05);
    // Every one of the 74 clock pulses (start, 8 x 9 bits, stop) was held: the master
    // kept reading SCL low before it went on. The virtual clock stands still inside
    // SCL_HI, so the frame took no longer.
    EXPECT_GE(reads[1] - reads[0], 74 * 40);
    EXPECT_EQ(took[1], took[0]);
}

TEST(SimFaults, ParseFaultNames) {
    struct Case {
        const char* kind;
        bool ok;
        sim::Faults expect;
    };
    sim::Faults absent, nack3, stuck, stretch, slow, no2421;
    absent.absent = true;
    nack3.nack_byte = 3;
    stuck.stuck_sda = true;
    stretch.stretch = true;
    slow.slow = true;
    no2421.no_2421 = true;
    const Case cases[] = {
        {"absent", true, absent}, {"nack:3", true, nack3},   {"stuck-sda", true, stuck},
        {"stretch", true, stretch}, {"slow", true, slow},    {"no-2421", true, no2421},
        {"nack:", false, {}},     {"nack:-1", false, {}},    {"nack:256", false, {}},
        {"nack:3x", false, {}},   {"Absent", false, {}},     {"", false, {}},
    };
    for (const Case& c : cases) {
        sim::Faults f;
        EXPECT_EQ(sim::parse_fault(c.kind, f), c.ok) << c.kind;
        EXPECT_EQ(f.absent, c.expect.absent) << c.kind;
        EXPECT_EQ(f.nack_byte, c.expect.nack_byte) << c.kind;
        EXPECT_EQ(f.stuck_sda, c.expect.stuck_sda) << c.kind;
        EXPECT_EQ(f.stretch, c.expect.stretch) << c.kind;
        EXPECT_EQ(f.slow, c.expect.slow) << c.kind;
        EXPECT_EQ(f.no_2421, c.expect.no_2421) << c.kind;
    }
}

}  // namespace
