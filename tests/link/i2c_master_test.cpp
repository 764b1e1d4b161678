// I2C master conditions and byte transfers on a bus with only the master on it.
#include <gtest/gtest.h>

#include <functional>

#include "bus/port.h"
#include "fake_port.h"
#include "link/bus.h"
#include "link/i2c_master.h"
#include "link/port_lines.h"
#include "support/harness.h"

namespace {

using link_test::WirePort;

class I2cMasterTest : public testing_support::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        bus::set_port(&port);
        port_chk();
        port.log.clear();
    }
    // SDA as the master drove it at each SCL release: the bits a receiver samples.
    std::string sampled_bits() const {
        std::string s;
        uint8_t prev = 0;
        for (const auto& a : port.log)
            if (a.kind == 'W') {
                if ((prev & 1) && !(a.value & 1)) s += (a.value & 2) ? '0' : '1';
                prev = a.value;
            }
        return s;
    }
    WirePort port;
};

TEST_F(I2cMasterTest, SendPutsOnlyTheLowByteOnTheBusThenReleasesSdaForTheAcknowledge) {
    IIC_START(0x00);  // SCL low afterwards, as inside a transfer
    port.log.clear();
    EXPECT_EQ(IIC_SEND(0x1FF), 1);  // nobody pulls SDA low: not acknowledged
    EXPECT_EQ(sampled_bits(), "111111111");
    port.log.clear();
    IIC_SEND(0x5A);
    EXPECT_EQ(sampled_bits(), "010110101");
    EXPECT_EQ(wdata, 0x01);  // SCL low, SDA released
}

TEST_F(I2cMasterTest, StartOnAnEmptyBusClocksAllNineBitsAndReportsNoAcknowledge) {
    EXPECT_EQ(IIC_START(0x6E), 1);
    // SDA falls while SCL is high, then SCL goes low for the first bit.
    EXPECT_EQ(port.levels().substr(0, 9), "CD Cd cd ");
    EXPECT_EQ(sampled_bits(), "011011101");
}

TEST_F(I2cMasterTest, ReceiveWithSdaHeldHighByThePullUpGivesFF) {
    IIC_START(0xA1);
    EXPECT_EQ(IIC_RECEIVE(), 0xFF);
}

TEST_F(I2cMasterTest, StartInsideATransferIsARepeatedStart) {
    IIC_START(0xA0);
    IIC_SEND(0x00);
    port.log.clear();
    IIC_START(0xA1);
    // SDA released with SCL low, SCL released, then SDA falls while SCL is high.
    EXPECT_EQ(port.levels().substr(0, 12), "cD CD Cd cd ");
}

TEST_F(I2cMasterTest, StopLeavesTheBusIdleSdaRisingLast) {
    IIC_START(0x6E);
    port.log.clear();
    IIC_STOP();
    const std::string lv = port.levels();
    EXPECT_EQ(lv.substr(lv.size() - 6), "Cd CD ");
    EXPECT_EQ(wdata, 0);
}

TEST_F(I2cMasterTest, EachOperationTakesItsCountOfDelayUnits) {
    // A unit long enough that no phase comes near its standard-mode floor.
    platform::set_bus_unit_ns(10000);
    struct Case {
        const char* name;
        std::function<void()> op;
        int units;
    };
    const Case cases[] = {
        {"start with address byte", [] { IIC_START(0x6E); }, 27 + 98},
        {"byte write", [] { IIC_SEND(0x50); }, 98},
        {"byte read", [] { IIC_RECEIVE(); }, 80},
        {"master acknowledge", [] { IIC_SENDACK(); }, 9},
        {"short acknowledge clock", [] { IIC_ACKBIT(1); }, 4},
        {"stop", [] { IIC_STOP(); }, 15},
    };
    for (const Case& c : cases) {
        const int64_t t0 = clk.now_ns();
        c.op();
        EXPECT_EQ(clk.now_ns() - t0, c.units * int64_t{10000}) << c.name;
    }
}

TEST_F(I2cMasterTest, AcknowledgeClocksDriveSdaAsAsked) {
    struct Case {
        std::function<void()> op;
        const char* levels;  // SDA during the clock, then released
    };
    const Case cases[] = {
        {[] { IIC_ACKBIT(1); }, "cd Cd cd cD "},
        {[] { IIC_ACKBIT(0); }, "cD CD cD cD "},
        {[] { IIC_SENDACK(); }, "cd Cd cd cD "},
    };
    for (const Case& c : cases) {
        IIC_START(0xA1);
        port.log.clear();
        c.op();
        EXPECT_EQ(port.levels(), c.levels);
        IIC_STOP();
    }
}

}  // namespace

namespace {

// The port works, but its recording (trace or VCD) could no longer be written.
class PortWithBrokenRecording final : public bus::Port {
public:
    void write_data(uint8_t v) override { wires.write_data(v); }
    uint8_t read_status() override { return wires.read_status(); }
    std::string problem() const override { return "trace t.txt: No space left on device"; }
    std::string recording_problem() const override { return problem(); }
    link_test::WirePort wires;
};

class LinkStateTest : public testing_support::AppTest {};

TEST_F(LinkStateTest, ARecordingThatCannotBeWrittenIsNoFaultOfTheAdapter) {
    PortWithBrokenRecording port;
    bus::set_port(&port);
    EXPECT_EQ(i2c::state(), i2c::State::Ready);
    EXPECT_EQ(i2c::fault_reason(), "");
    EXPECT_EQ(i2c::bus().recording_problem(), "trace t.txt: No space left on device");
    bus::set_port(nullptr);
}

}  // namespace
