// I2C master conditions and byte transfers on a bus with only the master on it.
#include <gtest/gtest.h>

#include <functional>

#include "bus/port.h"
#include "fake_port.h"
#include "link/transport.h"
#include "link/i2c_master.h"
#include "link/port_lines.h"
#include "process/exit.h"
#include "process/frontend.h"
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

// A front end on which an ending signal has arrived: the program ends at its next
// pause or look at the keyboard, as the terminal's and the commands' front ends do.
class SignalledFrontend final : public platform::Frontend {
public:
    int video_mode() override { return 3; }
    void present() override { end(); }
    void poll_input() override { end(); }
    void wait_input() override { end(); }
    void bell() override {}
    void tone(unsigned, unsigned) override {}
    void shutdown() override {}

private:
    [[noreturn]] static void end() { throw platform::ProgramExit{143}; }
};

// SCL rises in the line levels: the clocks given.
int clocks_in(const std::string& levels) {
    int n = 0;
    for (size_t i = 3; i + 1 < levels.size(); i += 3)
        if (levels[i] == 'C' && levels[i - 3] == 'c') ++n;
    return n;
}

// The program ends inside a transfer: in the pause after an address byte (the
// 24C21's wake-up), or between the bytes of a long read at a long unit. Letting the
// bus go ends that transfer with a stop and leaves both lines released; a slave
// that still holds SDA low is clocked until it lets go, nine clocks at most.
TEST_F(I2cMasterTest, LettingGoInsideATransferEndsItWithAStop) {
    struct Case {
        const char* name;
        bool long_read;    // else a write with a pause after its address
        int slave_holds;   // clocks the slave keeps SDA low once the program has ended
        int clocks;        // clocks given before the stop
    };
    const Case cases[] = {
        {"pause after the address", false, 0, 0},
        {"between the bytes of a read", true, 0, 0},
        {"slave in the middle of a byte", true, 3, 3},
        {"SDA stuck low", true, 100, 9},
    };
    SignalledFrontend signalled;
    for (const Case& c : cases) {
        platform::set_bus_unit_ns(c.long_read ? 100000 : 1000);
        uint8_t buf[64] = {};
        i2c::Message m = c.long_read ? i2c::read_msg(0xA0, buf, 64, i2c::ReadAcks::Sequential)
                                     : i2c::write_msg(0xA0, nullptr, 0);
        if (!c.long_read) m.pause_ms = 5;
        platform::set_frontend(&signalled);
        EXPECT_THROW(i2c::transport().transfer(i2c::Lead::None, {&m, 1}), platform::ProgramExit) << c.name;
        platform::set_frontend(&fe);
        EXPECT_EQ(wdata & 1, 1) << c.name;  // SCL left pulled low
        port.slave_holds_sda = c.slave_holds;
        port.log.clear();
        i2c::transport().let_go();
        const std::string lv = port.levels();
        EXPECT_EQ(clocks_in(lv), c.clocks + 1) << c.name << ": " << lv;  // + the stop's
        EXPECT_EQ(lv.substr(lv.size() - 9), "cd Cd CD ") << c.name << ": " << lv;
        EXPECT_EQ(port.data, 0) << c.name;
        // A second let-go, or one on an idle bus, clocks nothing.
        port.log.clear();
        i2c::transport().let_go();
        EXPECT_TRUE(port.log.empty()) << c.name;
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
    EXPECT_EQ(i2c::state(), bus::LinkState::kReady);
    EXPECT_EQ(i2c::fault_reason(), "");
    EXPECT_EQ(i2c::transport().recording_problem(), "trace t.txt: No space left on device");
    bus::set_port(nullptr);
}

}  // namespace
