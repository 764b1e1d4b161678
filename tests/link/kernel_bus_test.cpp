// The kernel backend on the simulated monitor, through the stand-in for the i2c-dev
// file: what the kernel's one answer per transfer becomes, per message and byte.
#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

#include "link/bus.h"
#include "link/kernel_bus.h"
#include "link/monitor.h"
#include "platform/clock.h"
#include "platform/keys.h"
#include "sim/sim.h"
#include "support/harness.h"

namespace {

class KernelBusTest : public testing_support::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        i2c::set_bus(&bus);
    }
    sim::SimMonitor sim;
    i2c::KernelBus bus{"/dev/i2c-7", sim.i2c_dev()};
};

TEST_F(KernelBusTest, AnsweredAndRefusedMessages) {
    struct Case {
        const char* fault;
        std::vector<uint8_t> bytes;
        bool address_acked;
        std::vector<bool> acked;
        std::vector<uint8_t> on_bus;  // the bytes the monitor got after the address
    };
    const std::vector<Case> cases = {
        {"", {}, true, {}, {}},                                      // the presence probe
        {"", {0x50, 0x84, 0x03}, true, {true, true, true}, {0x50, 0x84, 0x03}},
        {"absent", {0x50, 0x84}, false, {false, false}, {}},         // ENXIO
        // EREMOTEIO: the kernel got past the address, so the monitor answered it.
        {"nack:2", {0x50, 0x84, 0x03}, true, {false, false, false}, {0x50, 0x84}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        sim.faults = {};
        if (*c.fault) {
            ASSERT_TRUE(sim::parse_fault(c.fault, sim.faults));
        }
        sim.clear_log();
        std::vector<uint8_t> bytes = c.bytes;
        i2c::Message m = i2c::write_msg(0x6E, bytes.data(), static_cast<int>(bytes.size()));
        EXPECT_EQ(i2c::transfer(i2c::Lead::None, {&m, 1}), "");
        EXPECT_EQ(m.address_acked, c.address_acked);
        EXPECT_EQ(m.acked, c.acked);
        ASSERT_EQ(sim.transfers().size(), 1u);
        EXPECT_EQ(sim.transfers()[0].bytes, c.on_bus);
        EXPECT_TRUE(sim.transfers()[0].stopped);
        EXPECT_EQ(i2c::state(), c.address_acked ? i2c::State::Ready : i2c::State::MonitorSilent);
    }
}

TEST_F(KernelBusTest, ARefusedReadGivesFFAndAFailedAdapterIsABusFault) {
    uint8_t buf[4] = {1, 2, 3, 4};
    sim.faults.no_2421 = true;
    uint8_t addr = 0x10;
    i2c::Message ms[2] = {i2c::write_msg(0xA0, &addr, 1), i2c::read_msg(0xA0, buf, 4, i2c::ReadAcks::Sequential)};
    EXPECT_EQ(i2c::transfer(i2c::Lead::EightClocks, ms), "");
    EXPECT_FALSE(ms[1].address_acked);
    EXPECT_EQ(std::vector<uint8_t>(buf, buf + 4), std::vector<uint8_t>(4, 0xFF));

    sim.faults = {};
    sim.faults.stuck_sda = true;
    i2c::Message probe = i2c::write_msg(0x6E, nullptr, 0);
    const std::string fault = i2c::transfer(i2c::Lead::None, {&probe, 1});
    EXPECT_NE(fault.find("/dev/i2c-7"), std::string::npos) << fault;
    EXPECT_EQ(i2c::state(), i2c::State::BusFault);
    EXPECT_EQ(i2c::fault_reason(), fault);
    EXPECT_FALSE(probe.address_acked);

    // A transfer that goes through again ends the fault, whichever device it reached.
    sim.faults = {};
    EXPECT_EQ(i2c::transfer(i2c::Lead::None, ms), "");
    EXPECT_EQ(i2c::state(), i2c::State::Ready);
    EXPECT_EQ(i2c::fault_reason(), "");
}

TEST_F(KernelBusTest, AnAdapterThatCouldNotBeOpenedIsABusFaultEveryTime) {
    i2c::KernelBus none("/dev/i2c-9", nullptr, "cannot open /dev/i2c-9: No such file or directory");
    i2c::set_bus(&none);
    EXPECT_EQ(i2c::state(), i2c::State::NoAdapter);
    uint8_t buf[2] = {0, 0};
    i2c::Message m = i2c::read_msg(0x6F, buf, 2, i2c::ReadAcks::Short);
    EXPECT_EQ(i2c::transfer(i2c::Lead::None, {&m, 1}), "no I2C adapter");
    EXPECT_FALSE(m.address_acked);
    EXPECT_EQ(buf[0], 0xFF);
    EXPECT_EQ(i2c::state(), i2c::State::NoAdapter);
    EXPECT_EQ(i2c::fault_reason(), none.problem());
}

// An adapter whose every transfer fails with one errno; after a second and a half
// of a wait it keeps what the note's row shows and presses Esc.
class FailingAdapter final : public bus::I2cDevFile {
public:
    FailingAdapter(int err, platform::HeadlessFrontend& fe) : err_(err), fe_(fe), t0_(platform::now_ms()) {}
    int funcs(unsigned long* mask) override {
        *mask = I2C_FUNC_I2C;
        return 0;
    }
    int rdwr(i2c_rdwr_ioctl_data*) override {
        if (row.empty() && platform::now_ms() - t0_ >= 1500) {
            row = testing_support::screen_text(0, 10, 80);
            fe_.keys({platform::kKeyEsc});
        }
        return err_;
    }
    std::string row;

private:
    int err_;
    platform::HeadlessFrontend& fe_;
    int64_t t0_;
};

// What the adapter reports is said in the wait's note, at its place and within the
// screen, however long the adapter's reason.
TEST_F(KernelBusTest, TheNoteOfAWaitNamesTheAdaptersFaultWithinTheScreen) {
    const struct {
        int err;
        const char* note;
    } cases[] = {
        {EAGAIN, " Bus fault: the adapter lost the bus - Esc cancels "},
        {ETIMEDOUT, " Bus fault: the transfer timed out - Esc cancels "},
        {EBUSY, " Bus fault: the bus stayed busy - Esc cancels "},
        {EOPNOTSUPP, " Bus fault: the adapter cannot make this - Esc cancels "},
        {EPROTO, " Bus fault: Protocol error - Esc cancels "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note);
        FailingAdapter dev(c.err, fe);
        i2c::KernelBus failing("/dev/i2c-12", dev);
        i2c::set_bus(&failing);
        EXPECT_FALSE(wait_monitor());
        const std::string want = c.note;
        EXPECT_EQ(dev.row, std::string(20, ' ') + want + std::string(60 - want.size(), ' '));
    }
}

}  // namespace

namespace {

// The kernel's one answer per transfer: a device that did not take its address
// (ENXIO) or a byte (EREMOTEIO; the bit-banging adapters, i2c-parport and most
// graphics cards' DDC buses, say EIO) refused the transfer; anything else is a fault
// of the bus. A refused byte comes after the first address, so that was answered.
TEST_F(KernelBusTest, WhatTheKernelsAnswersMean) {
    const struct {
        int err;
        bool refused, address_acked;
        i2c::State state;
    } cases[] = {{ENXIO, true, false, i2c::State::MonitorSilent},
                 {EREMOTEIO, true, true, i2c::State::Ready},
                 {EIO, true, true, i2c::State::Ready},
                 {ETIMEDOUT, false, false, i2c::State::BusFault},
                 {EAGAIN, false, false, i2c::State::BusFault}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        FailingAdapter dev(c.err, fe);
        i2c::KernelBus failing("/dev/i2c-12", dev);
        i2c::set_bus(&failing);
        uint8_t bytes[2] = {0x50, 0x84};
        uint8_t word = 0, value = 0;
        i2c::Message ms[3] = {i2c::write_msg(0x6E, bytes, 2), i2c::write_msg(0xA0, &word, 1),
                              i2c::read_msg(0xA0, &value, 1, i2c::ReadAcks::Sequential)};
        EXPECT_EQ(i2c::transfer(i2c::Lead::None, {ms, 1}).empty(), c.refused);
        EXPECT_EQ(ms[0].address_acked, c.address_acked);
        EXPECT_FALSE(i2c::all_acked({ms, 1}));
        EXPECT_EQ(i2c::state(), c.state);
        // Of a transfer of more messages, only the first address is known to be taken.
        i2c::transfer(i2c::Lead::None, {ms + 1, 2});
        EXPECT_EQ(ms[1].address_acked, c.address_acked);
        EXPECT_FALSE(ms[2].address_acked);
        EXPECT_EQ(value, 0xFF);
    }
}

// A monitor that takes its address but refuses a byte refuses the command, on the
// kernel's adapters too.
TEST_F(KernelBusTest, AWaitSaysTheMonitorRefusesTheCommand) {
    for (const int err : {EREMOTEIO, EIO}) {
        SCOPED_TRACE(err);
        FailingAdapter dev(err, fe);
        i2c::KernelBus failing("/dev/i2c-12", dev);
        i2c::set_bus(&failing);
        EXPECT_FALSE(set_vcp_until_ack(0xE4, 0));
        EXPECT_EQ(dev.row.substr(20, 43), " Monitor refuses the command - Esc cancels ");
        EXPECT_EQ(abus_cnt, 1);
    }
}

}  // namespace
