// `vcp` and `edid write` as a line script sees them: exit code, standard output and
// standard error for every fault of the simulated monitor, on the port and through
// kernel adapters that word a refusal as Linux adapters do.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/command_table.h"
#include "eeprom/memory_tools.h"
#include "link/kernel_transport.h"
#include "link/monitor.h"
#include "model/demo_model.h"
#include "process/clock.h"
#include "sim/sim.h"
#include "support/harness.h"

namespace {

// An adapter handed on, counting the messages of no bytes it is given; with
// claim_quick it says it offers them, whatever it does with them.
class QuickWrites final : public bus::I2cDevFile {
public:
    QuickWrites(bus::I2cDevFile& f, bool claim_quick) : f_(f), claim_(claim_quick) {}
    int funcs(unsigned long* mask) override {
        const int err = f_.funcs(mask);
        if (claim_) *mask |= I2C_FUNC_SMBUS_QUICK;
        return err;
    }
    int rdwr(i2c_rdwr_ioctl_data* d) override {
        for (__u32 i = 0; i < d->nmsgs; ++i) given += d->msgs[i].len == 0;
        return f_.rdwr(d);
    }
    int given = 0;

private:
    bus::I2cDevFile& f_;
    bool claim_;
};

struct Said {
    int code;
    std::string out, err;
};

class BusCommandsTest : public testing_support::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        const SFD demo = make_demo_model();
        std::ofstream("DEMO.SFD", std::ios::binary).write(reinterpret_cast<const char*>(&demo), sizeof demo);
        edid_block_of(demo, edid);
    }
    // `iicadj ARGS... --no-journal`.
    static Said run(std::vector<std::string> args) {
        args.insert(args.begin(), "iicadj");
        args.push_back("--no-journal");
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        return capture([&] { return cli::run(static_cast<int>(args.size()), argv.data()); });
    }
    template <typename F>
    static Said capture(F f) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int code = f();
        std::string out = testing::internal::GetCapturedStdout();
        return {code, out, testing::internal::GetCapturedStderr()};
    }
    uint8_t edid[128] = {};
};

// Every fault: the verdict a script gets, in the words the screens use.
TEST_F(BusCommandsTest, EveryFaultIsNamedOnThePort) {
    const struct {
        const char* fault;
        int code;
        std::string vcp_out, vcp_err;   // vcp 0x10 50
        std::string edid_out, edid_err; // edid write DEMO.SFD --wait 1: a line of each
    } cases[] = {
        {"", 0, "acknowledged", "", "EDID Write OK !!", ""},
        {"absent", 1, "not acknowledged: the monitor does not answer at 0x6E", "", "",
         "the monitor does not answer at 0x6E (waited 1 s)"},
        {"nack:0", 1, "not acknowledged: the monitor does not answer at 0x6E", "", "",
         "the monitor does not answer at 0x6E (waited 1 s)"},
        {"nack:2", 1, "not acknowledged: the monitor refused byte 2 (0x84)", "", "the monitor did not take every frame",
         ""},
        {"nack:7", 1, "not acknowledged: the monitor refused byte 7 (0x9B)", "", "the monitor did not take every frame",
         ""},
        {"stuck-sda", 1, "not sent", "bus fault: SDA held low", "", "bus fault: SDA held low"},
        {"stuck-scl", 1, "not sent", "bus fault: SCL held low", "", "bus fault: SCL held low"},
        {"stretch", 0, "acknowledged", "", "EDID Write OK !!", ""},
        // A device holding the clock low after every rise: just under the SMBus
        // timeout of 25 ms it is waited for, just over it the transfer is given up.
        {"stretch:24", 0, "acknowledged", "", "EDID Write OK !!", ""},
        {"stretch:26", 1, "not sent", "bus fault: the clock was held low", "", "bus fault: the clock was held low"},
        {"slow", -1, "acknowledged", "", "Error bytes = 121", ""},
        {"no-2421", 0, "acknowledged", "", "EDID Write OK !!", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        std::vector<std::string> sim{"--sim"};
        if (*c.fault) sim.insert(sim.end(), {"--sim-fault", c.fault});
        std::vector<std::string> args{"vcp", "0x10", "50"};
        args.insert(args.end(), sim.begin(), sim.end());
        const Said v = run(args);
        EXPECT_EQ(v.code, c.code < 0 ? 0 : c.code);
        EXPECT_EQ(v.out, "set value 0x10 = 0x32: " + c.vcp_out + "\n");
        EXPECT_EQ(v.err, c.vcp_err.empty() ? "" : "iicadj: " + c.vcp_err + "\n");

        args = {"edid", "write", "DEMO.SFD", "--wait", "1"};
        args.insert(args.end(), sim.begin(), sim.end());
        const Said e = run(args);
        EXPECT_EQ(e.code, c.code < 0 ? 1 : c.code);
        EXPECT_EQ(e.out.substr(0, c.edid_out.size()), c.edid_out) << e.out;
        EXPECT_EQ(e.err, c.edid_err.empty() ? "" : "iicadj: " + c.edid_err + "\n");
    }
}

// Through the kernel's adapters: the same verdicts whatever the adapter answers to a
// refusal, and a bus held low or a clock held low named, not taken for a monitor.
TEST_F(BusCommandsTest, EveryKernelAdaptersAnswersAreReadAlike) {
    const struct {
        const char* name;
        sim::KernelAdapter a;
    } adapters[] = {{"algo-bit", {ENXIO, EIO, true}},
                    {"designware", {EREMOTEIO, EREMOTEIO, true}},
                    {"EIO", {EIO, EIO, true}}};
    const struct {
        const char* fault;
        std::string vcp_out, vcp_err;
        std::string edid_out, edid_err;
    } cases[] = {
        {"absent", "not acknowledged: the monitor does not answer at 0x6E", "", "",
         "the monitor does not answer at 0x6E (waited 1 s)"},
        {"nack:2", "not acknowledged: the monitor refused byte 2 (0x84)", "", "the monitor did not take every frame", ""},
        // A bit-banging adapter with SDA held low: every address answers.
        {"stuck-sda", "not sent", "bus fault: every address answers (SDA held low?)", "",
         "bus fault: every address answers (SDA held low?)"},
        {"stuck-scl", "not sent", "bus fault: the transfer timed out (the clock held low?)", "",
         "bus fault: the transfer timed out (the clock held low?)"},
    };
    for (const auto& ad : adapters)
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(ad.name) + " " + c.fault);
            sim::SimMonitor mon;
            mon.adapter = ad.a;
            ASSERT_TRUE(sim::parse_fault(c.fault, mon.faults));
            i2c::KernelTransport bus("/dev/i2c-3", mon.i2c_dev());
            i2c::set_transport(&bus);
            const Said v = capture([] { return cli::vcp_on_bus(0x10, 50); });
            EXPECT_EQ(v.code, 1);
            EXPECT_EQ(v.out, "set value 0x10 = 0x32: " + c.vcp_out + "\n");
            EXPECT_EQ(v.err, c.vcp_err.empty() ? "" : "iicadj: " + c.vcp_err + "\n");
            const Said e = capture([this] { return cli::edid_write_on_bus(edid, 1000); });
            EXPECT_EQ(e.code, 1);
            EXPECT_EQ(e.out.substr(0, c.edid_out.size()), c.edid_out) << e.out;
            EXPECT_EQ(e.err, c.edid_err.empty() ? "" : "iicadj: " + c.edid_err + "\n");
            i2c::set_transport(nullptr);
        }
}

// An adapter without messages of no bytes (i2c-designware: no I2C_FUNC_SMBUS_QUICK,
// EOPNOTSUPP for such a message, EREMOTEIO for every refusal): the same verdicts as on
// any adapter, the monitor looked for with reads of one byte. One that offers the
// messages but refuses them (the kernel's quirk check) learns it at the first.
TEST_F(BusCommandsTest, AnAdapterWithoutMessagesOfNoBytesGivesTheSameVerdicts) {
    const struct {
        const char* fault;
        int code;
        std::string vcp_out, edid_out, edid_err;
    } cases[] = {
        {"", 0, "acknowledged", "EDID Write OK !!", ""},
        {"absent", 1, "not acknowledged: the monitor does not answer at 0x6E", "",
         "the monitor does not answer at 0x6E (waited 1 s)"},
        {"nack:2", 1, "not acknowledged: the monitor refused byte 2 (0x84)", "the monitor did not take every frame", ""},
    };
    for (const bool says_so : {true, false})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(says_so ? "no quick writes offered" : "quick writes refused") + " " + c.fault);
            sim::SimMonitor mon;
            mon.adapter = {EREMOTEIO, EREMOTEIO, false, false};
            if (*c.fault) {
                ASSERT_TRUE(sim::parse_fault(c.fault, mon.faults));
            }
            QuickWrites dev(mon.i2c_dev(), !says_so);
            i2c::KernelTransport bus("/dev/i2c-3", dev);
            i2c::set_transport(&bus);
            const Said v = capture([] { return cli::vcp_on_bus(0x10, 50); });
            EXPECT_EQ(v.code, c.code);
            EXPECT_EQ(v.out, "set value 0x10 = 0x32: " + c.vcp_out + "\n");
            EXPECT_EQ(v.err, "");
            const Said e = capture([this] { return cli::edid_write_on_bus(edid, 1000); });
            EXPECT_EQ(e.code, c.code);
            EXPECT_EQ(e.out.substr(0, c.edid_out.size()), c.edid_out) << e.out;
            EXPECT_EQ(e.err, c.edid_err.empty() ? "" : "iicadj: " + c.edid_err + "\n");
            EXPECT_EQ(dev.given, says_so ? 0 : 1) << "messages of no bytes";
            i2c::set_transport(nullptr);
        }
}

// A USB bridge that carries at most 16 bytes a message (the kernel refuses a longer
// one with EOPNOTSUPP before anything goes on the bus): a set-value frame goes
// through; WRITE EDID, whose block writes need 23, is refused naming the limit before
// anything is written; any other transfer too long for it says the same.
TEST_F(BusCommandsTest, ABridgeThatRefusesLongMessagesIsNamedItsLimit) {
    sim::SimMonitor mon;
    mon.adapter.max_len = 16;
    i2c::KernelTransport bus("/dev/i2c-3", mon.i2c_dev());
    i2c::set_transport(&bus);
    const Said v = capture([] { return cli::vcp_on_bus(0x10, 50); });
    EXPECT_EQ(v.code, 0);
    EXPECT_EQ(v.out, "set value 0x10 = 0x32: acknowledged\n");
    mon.clear_log();
    const Said e = capture([this] { return cli::edid_write_on_bus(edid, 1000); });
    EXPECT_EQ(e.code, 1);
    EXPECT_EQ(e.out, "");
    EXPECT_EQ(e.err, "iicadj: bus fault: the adapter carries at most 16 bytes a message; WRITE EDID needs 23\n");
    EXPECT_TRUE(mon.frames().empty());
    const uint8_t block[16] = {};
    EXPECT_FALSE(block_write(0xAE, 0x80, block));
    EXPECT_EQ(answer_reason(), "bus fault: the adapter carries at most 16 bytes a message; the transfer needs 23");
    EXPECT_TRUE(mon.frames().empty());
    i2c::set_transport(nullptr);
}

}  // namespace
