// The line operations on the parallel port: the exact writes and reads they make.
#include <gtest/gtest.h>

#include "bus/port.h"
#include "fake_port.h"
#include "link/i2c_master.h"
#include "link/port_lines.h"
#include "support/harness.h"

namespace {

using link_test::Access;
using link_test::ScriptedPort;
using link_test::show;
using WirePortForFloors = link_test::WirePort;

constexpr uint8_t kIdle = 0x87;          // both lines high, select clear
// The status bits for the lines are inverted: 0x08 set means SCL is low, 0x40 set means SDA is
// low.
constexpr uint8_t kSclLow = 0x87 | 0x08;

class PortLinesTest : public testing_support::AppTest {};

// The write bits are inverted too: 0x01 pulls SCL low and 0x02 pulls SDA low. The SCL operations
// read first and write only while the line is not yet as wanted; the SDA operations write once
// without reading. wdata follows in either case: the first row goes from 0x01 to 0x00 with no
// write.
TEST_F(PortLinesTest, LineOperationsMakeExactlyTheseAccesses) {
    struct Case {
        const char* name;
        int16_t shadow;                // wdata before
        std::deque<uint8_t> status;    // what the status register shows, in order
        void (*op)();
        std::vector<Access> expected;
        int16_t shadow_after;
    };
    const Case cases[] = {
        {"SCL_HI, already high: one reading, no write", 0x01, {kIdle}, SCL_HI, {{'R', kIdle}}, 0x00},
        {"SCL_LO, already low: one reading, no write", 0x00, {kSclLow}, SCL_LO, {{'R', kSclLow}}, 0x01},
        {"SDA_LO with SCL held low writes 0x03", 0x01, {}, SDA_LO, {{'W', 0x03}}, 0x03},
        {"SCL_HI after that writes 0x02 until SCL reads high", 0x03, {kSclLow, kIdle}, SCL_HI,
         {{'R', kSclLow}, {'W', 0x02}, {'R', kIdle}}, 0x02},
        {"SDA_HI writes the SCL bit with it", 0x03, {}, SDA_HI, {{'W', 0x01}}, 0x01},
        {"SCL_LO writes and reads until low", 0x00, {kIdle, kSclLow}, SCL_LO,
         {{'R', kIdle}, {'W', 0x01}, {'R', kSclLow}}, 0x01},
        {"a stretching slave: released state written again until SCL reads high", 0x01,
         {kSclLow, kSclLow, kSclLow, kIdle}, SCL_HI,
         {{'R', kSclLow}, {'W', 0x00}, {'R', kSclLow}, {'W', 0x00}, {'R', kSclLow}, {'W', 0x00}, {'R', kIdle}},
         0x00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPort port(c.status);
        bus::set_port(&port);
        // The addresses are set by hand because port_chk() would add a reading of its own to the
        // log.
        wport = 0x378;
        rport = 0x379;
        wdata = c.shadow;
        c.op();
        EXPECT_EQ(show(port.log), show(c.expected));
        EXPECT_EQ(wdata, c.shadow_after);
        bus::set_port(nullptr);
    }
}

// A clock that stays low once released is read until the SMBus timeout, 25 ms, and
// then given up (the released level rewritten after every reading); outside a
// transfer that is no fault, only said in clock_held.
TEST_F(PortLinesTest, SclHeldLowIsGivenUpAtTheLimit) {
    ScriptedPort port({kSclLow});
    bus::set_port(&port);
    wport = 0x378;
    rport = 0x379;
    wdata = 0x01;
    const int64_t t0 = clk.now_ns();
    SCL_HI();
    const int64_t took = clk.now_ns() - t0;
    EXPECT_GE(took, bus_timing::kClockHeldLimitNs);
    EXPECT_LT(took, bus_timing::kClockHeldLimitNs + 200000);
    int reads = 0, writes = 0;
    for (const Access& a : port.log) (a.kind == 'R' ? reads : writes)++;
    EXPECT_GT(reads, 1000);
    EXPECT_EQ(writes, reads - 1);
    EXPECT_EQ(port.log.back().kind, 'R');
    EXPECT_EQ(wdata, 0);
    EXPECT_TRUE(i2c::adapter().clock_held);
    EXPECT_EQ(bus_fault(), i2c::FaultKind::None);
}

// Only bits 0x08 and 0x40 decide: 0x87 and 0x00 both read as two high lines. rdata keeps the whole
// byte, not just the tested bit.
TEST_F(PortLinesTest, ReadingsKeepTheStatusByte) {
    struct Case {
        uint8_t status;
        int scl, sda;
    };
    const Case cases[] = {{0x87, 1, 1}, {0x8F, 0, 1}, {0xC7, 1, 0}, {0xFF, 0, 0}, {0x00, 1, 1}};
    for (const Case& c : cases) {
        ScriptedPort port({c.status});
        bus::set_port(&port);
        wport = 0x378;
        rport = 0x379;
        EXPECT_EQ(getSCL(), c.scl) << int(c.status);
        EXPECT_EQ(rdata, c.status);
        EXPECT_EQ(getSDA(), c.sda) << int(c.status);
        bus::set_port(nullptr);
    }
}

// port_chk() returns 1 in both cases and sets the addresses in both; only the message tells a
// missing port from a present one.
TEST_F(PortLinesTest, PortCheckTakesTheBaseAndReportsAMissingPort) {
    struct Case {
        uint8_t status;
        bool message;
    };
    for (const Case& c : {Case{0x87, false}, Case{0xFF, true}}) {
        testing_support::reset_program_state();
        ScriptedPort port({c.status});
        bus::set_port(&port);
        EXPECT_EQ(port_chk(), 1);
        EXPECT_EQ(wport, 0x378);
        EXPECT_EQ(rport, 0x379);
        EXPECT_EQ(show(port.log), show({{'R', c.status}}));
        EXPECT_EQ(testing_support::screen_text(0, 0, 26) == "Sorry, LPT1 not installed!", c.message);
        bus::set_port(nullptr);
    }
}

// 0xFF also has the bits of both single faults set, so a missing adapter has to be told apart
// before either line is blamed. After the refused start the other calls may still be made: sending
// reports no acknowledge and receiving gives 0xFF.
TEST_F(PortLinesTest, ALineLowBeforeTheStartIsABusFaultAndNothingIsAcknowledged) {
    // Status bytes as the lines read with both released: a missing port reads 0xFF,
    // both lines low.
    struct Case {
        uint8_t status;
        i2c::FaultKind fault;
    };
    const Case cases[] = {{0xFF, i2c::FaultKind::NoAdapter}, {0xC7, i2c::FaultKind::SdaLow},
                          {0x8F, i2c::FaultKind::SclLow}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.fault));
        ScriptedPort port({c.status});
        bus::set_port(&port);
        port_chk();
        EXPECT_EQ(IIC_START(0x6E), 1);
        EXPECT_EQ(bus_fault(), c.fault);
        // No start condition: SDA is never pulled while the fault lasts.
        for (const Access& a : port.log)
            if (a.kind == 'W') {
                // Writes that try to release SCL are allowed; bit 0x02 would pull SDA.
                EXPECT_EQ(a.value & 0x02, 0) << show(port.log);
            }
        EXPECT_EQ(IIC_SEND(0x50), 1);
        EXPECT_EQ(IIC_RECEIVE(), 0xFF);
        IIC_STOP();
        EXPECT_EQ(bus_fault(), c.fault);  // said until the next transfer
        bus::set_port(nullptr);
    }
    // This port never shows SCL low and acknowledges nothing, yet no fault is reported: a missing
    // acknowledge is not a bus fault. The new start also clears the fault left by the last round.
    ScriptedPort idle({kIdle});
    bus::set_port(&idle);
    IIC_START(0x6E);
    EXPECT_EQ(bus_fault(), i2c::FaultKind::None);
    IIC_STOP();
    bus::set_port(nullptr);
}

// Delay() waits until one unit after the last mark, not for a full unit from the call. With 1000
// ns already gone, the second call waits only the remaining 1500 ns and ends at 5000.
TEST_F(PortLinesTest, DelayUnitsCountFromTheLatestLineOperation) {
    platform::set_bus_unit_ns(2500);
    SDA_HI();
    const int64_t t0 = clk.now_ns();
    EXPECT_EQ(Delay(), 1);
    EXPECT_EQ(clk.now_ns() - t0, 2500);
    // Time spent since (a port access that took a while) is part of the next unit.
    clk.advance_ns(1000);
    Delay();
    EXPECT_EQ(clk.now_ns() - t0, 5000);
}

// The wait is inside SCL_HI and SCL_LO themselves, so a caller that leaves out Delay() still keeps
// the I2C minimum times.
TEST_F(PortLinesTest, AClockChangeWaitsForTheFloorOfThePhaseItEnds) {
    // With a 1 ns unit the floors alone set the pace: SCL low at least 4.7 us, SCL
    // high at least 4.0 us, whatever the units say.
    WirePortForFloors port;
    bus::set_port(&port);
    port_chk();
    platform::set_bus_unit_ns(1);
    SCL_LO();
    const int64_t fell = clk.now_ns();
    SCL_HI();
    const int64_t rose = clk.now_ns();
    // An exact 4700 shows that the floor is counted from the falling edge and that nothing is
    // added to it.
    EXPECT_EQ(rose - fell, 4700);
    SCL_LO();
    EXPECT_EQ(clk.now_ns() - rose, 4000);
    bus::set_port(nullptr);
}

}  // namespace
