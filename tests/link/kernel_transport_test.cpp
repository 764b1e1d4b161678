// The kernel backend on the simulated monitor, through the stand-in for the i2c-dev
// file: what the kernel's one answer per transfer becomes, per message and byte.
#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

#include "link/transport.h"
#include "link/kernel_transport.h"
#include "link/monitor.h"
#include "process/clock.h"
#include "process/reset.h"
#include "console/keys.h"
#include "sim/sim.h"
#include "support/harness.h"

namespace {

class KernelTransportTest : public testing_support::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        i2c::set_transport(&bus);
    }
    sim::SimMonitor sim;
    i2c::KernelTransport bus{"/dev/i2c-7", sim.i2c_dev()};
};

TEST_F(KernelTransportTest, AnsweredAndRefusedMessages) {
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
        // EREMOTEIO: the address or a byte; a probe of the address says the byte,
        // and writing the frame's beginnings finds which.
        {"nack:2", {0x50, 0x84, 0x03}, true, {true, false, false}, {0x50, 0x84}},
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
        EXPECT_FALSE(i2c::transfer(i2c::Lead::None, {&m, 1}).faulted());
        EXPECT_EQ(m.address_acked, c.address_acked);
        EXPECT_EQ(m.acked, c.acked);
        // The first transfer the monitor saw is the message (a refused one is looked
        // at again after it).
        const bus::Transfer* seen = nullptr;
        for (const bus::Transfer& t : sim.transfers())
            if (t.address == 0x6E && !seen) seen = &t;
        ASSERT_NE(seen, nullptr);
        EXPECT_EQ(seen->bytes, c.on_bus);
        EXPECT_TRUE(seen->stopped);
        EXPECT_EQ(i2c::state(), c.address_acked ? bus::LinkState::kReady : bus::LinkState::kNotAnswering);
    }
}

TEST_F(KernelTransportTest, ARefusedReadGivesFFAndAFailedAdapterIsABusFault) {
    uint8_t buf[4] = {1, 2, 3, 4};
    sim.faults.no_2421 = true;
    uint8_t addr = 0x10;
    i2c::Message ms[2] = {i2c::write_msg(0xA0, &addr, 1), i2c::read_msg(0xA0, buf, 4, i2c::ReadAcks::Sequential)};
    // No 24C21: its address, the transfer's first byte, is refused.
    EXPECT_EQ(i2c::transfer(i2c::Lead::EightClocks, ms), i2c::Result::refused(0));
    EXPECT_FALSE(ms[1].address_acked);
    EXPECT_EQ(std::vector<uint8_t>(buf, buf + 4), std::vector<uint8_t>(4, 0xFF));

    sim.faults = {};
    sim.faults.stuck_sda = true;
    i2c::Message probe = i2c::write_msg(0x6E, nullptr, 0);
    const i2c::Result r = i2c::transfer(i2c::Lead::None, {&probe, 1});
    EXPECT_TRUE(r.faulted());
    const i2c::Fault fault = r.fault;
    EXPECT_EQ(fault, i2c::fault_of(i2c::FaultKind::LostBus));
    EXPECT_EQ(i2c::state(), bus::LinkState::kBusFault);
    EXPECT_EQ(i2c::fault(), fault);
    EXPECT_FALSE(probe.address_acked);

    // A transfer that goes through again ends the fault, whichever device it reached.
    sim.faults = {};
    EXPECT_EQ(i2c::transfer(i2c::Lead::None, ms), i2c::Result::acknowledged());
    EXPECT_EQ(i2c::state(), bus::LinkState::kReady);
    EXPECT_EQ(i2c::fault_reason(), "");
}

TEST_F(KernelTransportTest, AnAdapterThatCouldNotBeOpenedIsABusFaultEveryTime) {
    i2c::KernelTransport none("/dev/i2c-9", nullptr, "cannot open /dev/i2c-9: No such file or directory");
    i2c::set_transport(&none);
    EXPECT_EQ(i2c::state(), bus::LinkState::kNoAdapter);
    uint8_t buf[2] = {0, 0};
    i2c::Message m = i2c::read_msg(0x6F, buf, 2, i2c::ReadAcks::Short);
    EXPECT_EQ(i2c::transfer(i2c::Lead::None, {&m, 1}),
              i2c::Result::bus_fault(i2c::fault_of(i2c::FaultKind::NoAdapter, "no I2C adapter")));
    EXPECT_FALSE(m.address_acked);
    EXPECT_EQ(buf[0], 0xFF);
    EXPECT_EQ(i2c::state(), bus::LinkState::kNoAdapter);
    EXPECT_EQ(i2c::fault_reason(), none.problem());
}

// A test that leaves its bus chosen (and then gone) must not hand it to the next: the
// reset between tests goes back to the parallel port's bus, as the program starts.
TEST_F(KernelTransportTest, AResetGoesBackToThePortsBus) {
    i2c::set_transport(nullptr);
    i2c::Transport* const port_bus = &i2c::transport();
    {
        i2c::KernelTransport none("/dev/i2c-9", nullptr, "cannot open /dev/i2c-9: No such file or directory");
        i2c::set_transport(&none);
        ASSERT_EQ(&i2c::transport(), &none);
    }
    platform::reset_all_state();
    EXPECT_EQ(&i2c::transport(), port_bus);
    EXPECT_EQ(i2c::state(), bus::LinkState::kReady);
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
TEST_F(KernelTransportTest, TheNoteOfAWaitNamesTheAdaptersFaultWithinTheScreen) {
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
        i2c::KernelTransport failing("/dev/i2c-12", dev);
        i2c::set_transport(&failing);
        EXPECT_FALSE(wait_monitor());
        const std::string want = c.note;
        EXPECT_EQ(dev.row, std::string(20, ' ') + want + std::string(60 - want.size(), ' '));
    }
}

}  // namespace

namespace {

// The stand-in of the simulated monitor, for a wait: after a second and a half it
// keeps what the note's row shows and presses Esc.
class EscAfterAWhile final : public bus::I2cDevFile {
public:
    EscAfterAWhile(bus::I2cDevFile& f, platform::HeadlessFrontend& fe) : f_(f), fe_(fe), t0_(platform::now_ms()) {}
    int funcs(unsigned long* mask) override { return f_.funcs(mask); }
    int rdwr(i2c_rdwr_ioctl_data* d) override {
        if (row.empty() && platform::now_ms() - t0_ >= 1500) {
            row = testing_support::screen_row(10);
            fe_.keys({platform::kKeyEsc});
        }
        return f_.rdwr(d);
    }
    std::string row;

private:
    bus::I2cDevFile& f_;
    platform::HeadlessFrontend& fe_;
    int64_t t0_;
};

// The adapters as Linux has them: i2c-algo-bit refuses an address with ENXIO and a
// byte with EIO, and does not look at SDA before its start; i2c-designware and
// i2c-tegra answer EREMOTEIO to both refusals (and i2c-designware sends no message
// of no bytes), some adapters EIO. On each: an absent
// monitor, a refused byte, SDA held low (every address answering on a bit-banging
// adapter, the bus lost on the others) and a clock held low.
TEST_F(KernelTransportTest, EveryAdaptersAnswersReadAlike) {
    struct Adapter {
        const char* name;
        sim::KernelAdapter a;
    };
    const Adapter adapters[] = {{"algo-bit", {ENXIO, EIO, true}},
                                {"designware", {EREMOTEIO, EREMOTEIO, false}},
                                {"designware, no messages of no bytes", {EREMOTEIO, EREMOTEIO, false, false}},
                                {"EIO", {EIO, EIO, false}}};
    const std::string all_answer = " Bus fault: every address answers (SDA held low?) - Esc cancels ";
    for (const Adapter& ad : adapters) {
        const struct {
            const char* fault;
            int probe;  // presence_chk
            MonitorAnswer::Kind answer;
            int refused_byte;
            i2c::FaultKind fault_kind;
            std::string note;
        } cases[] = {
            {"absent", 1, MonitorAnswer::kSilent, 0, i2c::FaultKind::None, " Monitor does not answer - Esc cancels "},
            {"nack:2", 0, MonitorAnswer::kRefused, 2, i2c::FaultKind::None,
             " Monitor refuses the command - Esc cancels "},
            {"stuck-sda", 1, MonitorAnswer::kBusFault, 0,
             ad.a.bit_banging ? i2c::FaultKind::EveryAddress : i2c::FaultKind::LostBus,
             ad.a.bit_banging ? all_answer : " Bus fault: the adapter lost the bus - Esc cancels "},
            {"stuck-scl", 1, MonitorAnswer::kBusFault, 0, i2c::FaultKind::TimedOut,
             " Bus fault: the transfer timed out - Esc cancels "},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(ad.name) + " " + c.fault);
            testing_support::reset_program_state();
            sim::SimMonitor mon;
            mon.adapter = ad.a;
            ASSERT_TRUE(sim::parse_fault(c.fault, mon.faults));
            EscAfterAWhile dev(mon.i2c_dev(), fe);
            i2c::KernelTransport kb("/dev/i2c-3", dev);
            i2c::set_transport(&kb);

            EXPECT_EQ(presence_chk(), c.probe);
            EXPECT_EQ(set_vcp(0x10, 0x32), 0);
            const MonitorAnswer& a = monitor_answer();
            EXPECT_EQ(a.kind, c.answer);
            EXPECT_EQ(a.refused_byte, c.refused_byte);
            if (c.refused_byte) {
                EXPECT_EQ(a.refused_value, 0x84);
                EXPECT_EQ(abus_cnt, 2);
            }
            EXPECT_EQ(a.fault.kind, c.fault_kind);
            // The wait's note, whole on the screen.
            EXPECT_FALSE(c.probe == 0 ? set_vcp_until_ack(0x10, 0x32) : wait_monitor());
            const size_t col = c.note.size() <= 60 ? 20 : 80 - c.note.size();
            EXPECT_EQ(dev.row, std::string(col, ' ') + c.note + std::string(80 - col - c.note.size(), ' '));
            i2c::set_transport(nullptr);
        }
    }
}

// An address no device may answer is read before the first transfer, right after
// every transfer that a data line stuck low could have made up (everything
// acknowledged, every byte read 00), and otherwise at most once a second; while it
// answers, before every transfer.
TEST_F(KernelTransportTest, TheBusIsLookedAtAfterWhatAStuckLineCouldFakeAndOnceASecond) {
    const auto looks = [this] {
        int n = 0;
        for (const bus::Transfer& t : sim.transfers()) n += t.address == (i2c::KernelTransport::kReservedAddress << 1 | 1);
        return n;
    };
    for (int i = 0; i < 5; ++i) EXPECT_EQ(presence_chk(), 0);
    EXPECT_EQ(looks(), 1 + 5);
    // Refused probes claim nothing: the look stays once a second.
    sim.clear_log();
    sim.faults.absent = true;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(presence_chk(), 1);
    platform::delay_ms(1000);
    EXPECT_EQ(presence_chk(), 1);
    EXPECT_EQ(looks(), 1);
    // Bytes read that are not all 00 are no stuck line's doing.
    sim.faults = {};
    sim.clear_log();
    uint8_t buf[2] = {0, 0};
    EXPECT_TRUE(read_phase(buf, 2));
    EXPECT_EQ(looks(), 0);

    // SDA sticks on a bit-banging adapter right after a look: the next probe, which
    // every address would answer now, is caught at once.
    sim.adapter.bit_banging = true;
    sim.faults.stuck_sda = true;
    EXPECT_EQ(presence_chk(), 1);
    EXPECT_EQ(i2c::fault().kind, i2c::FaultKind::EveryAddress);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(presence_chk(), 1);
    sim.clear_log();
    sim.faults.stuck_sda = false;
    EXPECT_EQ(presence_chk(), 0);  // looked at before and after, and well again
    EXPECT_EQ(looks(), 2);
}

}  // namespace
