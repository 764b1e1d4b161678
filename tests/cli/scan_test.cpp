// `iicadj scan` on the simulated monitor: the grid of the addresses that answer, the
// line check, the two summary lines and the exit code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/commands.h"
#include "link/kernel_bus.h"
#include "support/harness.h"

namespace {

class ScanTest : public testing_support::AppTest {
protected:
    // Runs `iicadj scan ARGS...`; its standard output lands in out.
    int scan(std::vector<std::string> args) {
        args.insert(args.begin(), {"iicadj", "scan"});
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        testing::internal::CaptureStdout();
        const int code = cli::run(static_cast<int>(args.size()), argv.data());
        out = testing::internal::GetCapturedStdout();
        return code;
    }
    // The grid row of addresses from row0 (0x30, 0x50 ...).
    std::string row(int row0) const {
        char label[8];
        std::snprintf(label, sizeof label, "\n%02x:", row0);
        const size_t at = out.find(label);
        return at == std::string::npos ? "" : out.substr(at + 1, out.find('\n', at + 1) - at - 1);
    }
    bool has(const std::string& part) const { return out.find(part) != std::string::npos; }
    std::string out;
};

TEST_F(ScanTest, TheSimulatedBenchWithAndWithoutFaults) {
    const std::string none = " -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- --";
    struct Case {
        const char* fault;
        int code;
        bool monitor, ddc;
    } cases[] = {{"", 0, true, true}, {"absent", 1, false, false}, {"no-2421", 0, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        std::vector<std::string> args{"--sim"};
        if (*c.fault) args.insert(args.end(), {"--sim-fault", c.fault});
        EXPECT_EQ(scan(args), c.code) << out;
        EXPECT_TRUE(has("Bus: simulated monitor\n")) << out;
        EXPECT_TRUE(has("Lines: SCL and SDA high when released, each low only when pulled: good\n")) << out;
        EXPECT_EQ(row(0x30), std::string("30:") + (c.monitor ? " -- -- -- -- -- -- -- 37 -- -- -- -- -- -- -- --" : none));
        EXPECT_EQ(row(0x50), std::string("50:") + (c.ddc ? " 50 -- -- -- -- -- -- -- -- -- -- -- -- -- -- --" : none));
        EXPECT_EQ(row(0x00), "00:                         -- -- -- -- -- -- -- --");
        EXPECT_EQ(row(0x70), "70: -- -- -- -- -- -- -- --");
        for (int r : {0x10, 0x20, 0x40, 0x60}) EXPECT_EQ(row(r).substr(3), none);
        EXPECT_TRUE(has(std::string("Monitor (37, 0x6E/0x6F): ") + (c.monitor ? "answers\n" : "does not answer\n")));
        EXPECT_TRUE(has(std::string("24C21 EEPROM (50, 0xA0/0xA1): ") + (c.ddc ? "answers\n" : "does not answer\n")));
    }
}

TEST_F(ScanTest, AStuckDataLineIsNamedAndNoAddressIsTried) {
    EXPECT_EQ(scan({"--sim", "--sim-fault", "stuck-sda"}), 1);
    EXPECT_TRUE(has("Lines: SDA is held low")) << out;
    EXPECT_FALSE(has("30:")) << out;
    EXPECT_TRUE(has("Monitor (37, 0x6E/0x6F): does not answer\n"));
}

TEST_F(ScanTest, AnAdapterThatCannotBeOpenedIsSaidWithItsRemedy) {
    EXPECT_EQ(scan({"--i2c", "no-such-i2c"}), 1);
    EXPECT_TRUE(has("Bus: kernel I2C adapter no-such-i2c\n")) << out;
    EXPECT_TRUE(has("No adapter: cannot open no-such-i2c: No such file or directory")) << out;
    EXPECT_TRUE(has("modprobe i2c-dev")) << out;
    EXPECT_TRUE(std::filesystem::is_empty(dir)) << "scan writes no file";
}

TEST_F(ScanTest, FileOptionsAndABackendPairAreBadUsage) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(scan({"--sim", "--trace", "t.txt"}), 2);
    EXPECT_EQ(scan({"--sim", "--i2c", "/dev/i2c-1"}), 2);
    EXPECT_EQ(scan({"extra"}), 2);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(std::filesystem::is_empty(dir));
}

// A kernel adapter that takes every transfer, as a bit-banging one does with SDA held
// low (it reads the low line as every acknowledge): no bench has a device at every
// address, so the bus is said to be faulty.
class TakesEverything final : public platform::I2cDevFile {
public:
    int funcs(unsigned long* mask) override {
        *mask = I2C_FUNC_I2C;
        return 0;
    }
    int rdwr(i2c_rdwr_ioctl_data*) override { return 0; }
};

TEST_F(ScanTest, EveryAddressAnsweringIsABusFault) {
    TakesEverything dev;
    i2c::KernelBus bus("/dev/i2c-4", dev);
    i2c::set_bus(&bus);
    testing::internal::CaptureStdout();
    const int code = cli::scan_bus();
    out = testing::internal::GetCapturedStdout();
    i2c::set_bus(nullptr);
    EXPECT_EQ(code, 1) << out;
    // The link's look at an address no device may answer finds it before the first.
    EXPECT_EQ(row(0x30), "30: XX XX XX XX XX XX XX XX XX XX XX XX XX XX XX XX");
    EXPECT_TRUE(has("Bus fault: every address answers (SDA held low?)\n")) << out;
    EXPECT_TRUE(has("Monitor (37, 0x6E/0x6F): does not answer\n")) << out;
}

}  // namespace
