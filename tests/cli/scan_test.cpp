// `iicadj scan` on the simulated monitor: the grid of the addresses that answer, the
// line check, the two summary lines and the exit code.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "bus/i2c_sysfs.h"
#include "cli/cli.h"
#include "cli/command_table.h"
#include "link/kernel_transport.h"
#include "sim/sim.h"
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
    // Runs the scan on a kernel adapter of the given stand-in; its output lands in out.
    int scan_on(bus::I2cDevFile& dev, const std::array<std::string, 128>& held = {}) {
        i2c::KernelTransport bus("/dev/i2c-4", dev);
        i2c::set_transport(&bus);
        testing::internal::CaptureStdout();
        const int code = cli::scan_bus(held);
        out = testing::internal::GetCapturedStdout();
        i2c::set_transport(nullptr);
        return code;
    }
    bool has(const std::string& part) const { return out.find(part) != std::string::npos; }
    std::string out;
};

// The grid as i2cdetect -y prints it for a bus where only the given addresses
// acknowledge (and the held ones show UU): every cell three characters wide, the
// addresses below 0x08 and above 0x77 blank.
// Without quick, only 0x30-0x37 and 0x50-0x5F are probed; without read_byte, those
// are not: i2cdetect leaves what it does not probe blank.
std::string i2cdetect_grid(std::vector<int> answering, std::vector<int> held = {}, bool quick = true,
                           bool read_byte = true) {
    std::string g = "     0  1  2  3  4  5  6  7  8  9  a  b  c  d  e  f\n";
    for (int a = 0; a < 0x80; ++a) {
        char cell[8];
        if (a % 16 == 0) {
            std::snprintf(cell, sizeof cell, "%02x: ", a);
            g += cell;
        }
        const bool eeprom = (a >= 0x30 && a <= 0x37) || (a >= 0x50 && a <= 0x5F);
        if (a < 0x08 || a > 0x77 || !(eeprom ? read_byte : quick)) {
            g += "   ";
        } else if (std::find(held.begin(), held.end(), a) != held.end()) {
            g += "UU ";
        } else if (std::find(answering.begin(), answering.end(), a) != answering.end()) {
            std::snprintf(cell, sizeof cell, "%02x ", a);
            g += cell;
        } else {
            g += "-- ";
        }
        if (a % 16 == 15) g += "\n";
    }
    return g;
}

// The grid part of the output: from its header line to the line after the row 70.
std::string grid_of(const std::string& out) {
    const size_t from = out.find("     0  1  2");
    const size_t row70 = out.find("\n70: ", from);
    if (from == std::string::npos || row70 == std::string::npos) return "(no grid)";
    return out.substr(from, out.find('\n', row70 + 1) + 1 - from);
}

// What i2cdetect -y prints for a bus with the monitor and the 24C21, verbatim (each
// line ends in a blank).
const char* const kBenchGrid =
    "     0  1  2  3  4  5  6  7  8  9  a  b  c  d  e  f\n"
    "00:                         -- -- -- -- -- -- -- -- \n"
    "10: -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- \n"
    "20: -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- \n"
    "30: -- -- -- -- -- -- -- 37 -- -- -- -- -- -- -- -- \n"
    "40: -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- \n"
    "50: 50 -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- \n"
    "60: -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- \n"
    "70: -- -- -- -- -- -- -- --                         \n";

TEST_F(ScanTest, TheSimulatedBenchWithAndWithoutFaults) {
    struct Case {
        const char* fault;
        int code;
        bool monitor, ddc;
    } cases[] = {{"", 0, true, true}, {"absent", 1, false, false}, {"no-2421", 0, true, false},
                 {"stretch:24", 0, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        std::vector<std::string> args{"--sim"};
        if (*c.fault) args.insert(args.end(), {"--sim-fault", c.fault});
        EXPECT_EQ(scan(args), c.code) << out;
        EXPECT_TRUE(has("Bus: simulated monitor\n")) << out;
        EXPECT_TRUE(has("Lines: SCL and SDA high when released, each low only when pulled: good\n")) << out;
        std::vector<int> answering;
        if (c.monitor) answering.push_back(0x37);
        if (c.ddc) answering.push_back(0x50);
        EXPECT_EQ(grid_of(out), i2cdetect_grid(answering));
        if (c.monitor && c.ddc) {
            EXPECT_EQ(grid_of(out), kBenchGrid);
        }
        EXPECT_TRUE(has(std::string("Monitor (37, 0x6E/0x6F): ") + (c.monitor ? "answers\n" : "does not answer\n")));
        EXPECT_TRUE(has(std::string("24C21 EEPROM (50, 0xA0/0xA1): ") + (c.ddc ? "answers\n" : "does not answer\n")));
    }
}

// A kernel adapter with the monitor at 0x37 and a 24C21 at 0x50 that refuses the
// other addresses with the code it is given, and keeps each message it was handed.
// With cannot_read it offers no reads of one byte (I2C_FUNC_SMBUS_READ_BYTE) and
// fails every read as an adapter without reads does.
class Bench final : public bus::I2cDevFile {
public:
    explicit Bench(int refusal, bool cannot_read = false) : refusal_(refusal), cannot_read_(cannot_read) {}
    int funcs(unsigned long* mask) override {
        *mask = I2C_FUNC_I2C | I2C_FUNC_SMBUS_QUICK | (cannot_read_ ? 0 : I2C_FUNC_SMBUS_READ_BYTE);
        return 0;
    }
    int rdwr(i2c_rdwr_ioctl_data* d) override {
        const i2c_msg& m = d->msgs[0];
        const bool read = m.flags & I2C_M_RD;
        // The link's own look at the bus, at an address no device may answer.
        if (m.addr == i2c::KernelTransport::kReservedAddress) return refusal_;
        sent.push_back({m.addr, read, m.len});
        if (read && cannot_read_) return EOPNOTSUPP;
        if (m.addr != 0x37 && m.addr != 0x50) return refusal_;
        if (read) m.buf[0] = 0x00;
        return 0;
    }
    struct Sent {
        int addr;
        bool read;
        int len;
    };
    std::vector<Sent> sent;

private:
    int refusal_;
    bool cannot_read_;
};

TEST_F(ScanTest, EepromAddressesAreReadAndHeldOnesLeftAloneWhateverCodeTheAdapterRefusesWith) {
    for (int refusal : {ENXIO, EREMOTEIO, EIO}) {
        SCOPED_TRACE(refusal);
        Bench dev(refusal);
        std::array<std::string, 128> held;
        held[0x51] = "at24";
        EXPECT_EQ(scan_on(dev, held), 0) << out;
        EXPECT_EQ(grid_of(out), i2cdetect_grid({0x37, 0x50}, {0x51}));
        EXPECT_TRUE(has("Monitor (37, 0x6E/0x6F): answers\n")) << out;
        EXPECT_TRUE(has("24C21 EEPROM (50, 0xA0/0xA1): answers\n")) << out;
        // One transfer per address but the held one: a read of one byte at 0x30-0x37
        // and 0x50-0x5F, a write of no bytes elsewhere.
        ASSERT_EQ(dev.sent.size(), 0x77u - 0x08u);
        int want = 0x08;
        for (const Bench::Sent& m : dev.sent) {
            if (want == 0x51) ++want;
            EXPECT_EQ(m.addr, want);
            const bool eeprom = (want >= 0x30 && want <= 0x37) || (want >= 0x50 && want <= 0x5F);
            EXPECT_EQ(m.read, eeprom) << want;
            EXPECT_EQ(m.len, eeprom ? 1 : 0) << want;
            ++want;
        }
    }
}

// An adapter that cannot read one byte: as i2cdetect, 0x30-0x37 and 0x50-0x5F (the
// EEPROM range, which a write of no bytes can upset) are not probed, left blank and
// said so; the monitor and the 24C21 are looked at as the program looks at them.
TEST_F(ScanTest, AnAdapterThatCannotReadLeavesTheEepromRowsUnprobed) {
    Bench dev(ENXIO, true);
    EXPECT_EQ(scan_on(dev), 0) << out;
    EXPECT_EQ(grid_of(out), i2cdetect_grid({}, {}, true, false));
    EXPECT_TRUE(has("Not probed (blank): 30-37 and 50-5f, the adapter cannot read one byte")) << out;
    EXPECT_FALSE(has("Bus fault")) << out;
    for (const Bench::Sent& m : dev.sent) {
        const bool eeprom = (m.addr >= 0x30 && m.addr <= 0x37) || (m.addr >= 0x50 && m.addr <= 0x5F);
        if (eeprom) {
            EXPECT_TRUE(m.addr == 0x37 || m.addr == 0x50) << m.addr;
        }
        EXPECT_FALSE(m.read) << m.addr;
    }
    EXPECT_TRUE(has("Monitor (37, 0x6E/0x6F): answers (not in the grid")) << out;
    EXPECT_TRUE(has("24C21 EEPROM (50, 0xA0/0xA1): answers (not in the grid")) << out;
}

// The simulated monitor behind kernel adapters that cannot do everything: a
// designware-like one (no writes of no bytes, EREMOTEIO for every refusal) probes only
// the rows i2cdetect reads, one without reads of one byte only the others; the
// verdicts are the same with the monitor there and without it.
TEST_F(ScanTest, KernelAdaptersThatCannotMakeEveryProbe) {
    const struct {
        const char* name;
        sim::KernelAdapter a;
        bool quick, read_byte;
    } adapters[] = {{"designware", {EREMOTEIO, EREMOTEIO, false, false, true}, false, true},
                    {"no reads of one byte", {ENXIO, EIO, true, true, false}, true, false}};
    for (const auto& ad : adapters)
        for (const bool absent : {false, true}) {
            SCOPED_TRACE(std::string(ad.name) + (absent ? ", absent" : ", present"));
            sim::SimMonitor mon;
            mon.adapter = ad.a;
            mon.faults.absent = absent;
            EXPECT_EQ(scan_on(mon.i2c_dev()), absent ? 1 : 0) << out;
            std::vector<int> in_grid;
            if (!absent && ad.read_byte) in_grid = {0x37, 0x50};
            EXPECT_EQ(grid_of(out), i2cdetect_grid(in_grid, {}, ad.quick, ad.read_byte));
            EXPECT_FALSE(has("Bus fault")) << out;
            const std::string said = absent ? "does not answer" : "answers";
            EXPECT_TRUE(has("Monitor (37, 0x6E/0x6F): " + said)) << out;
            EXPECT_TRUE(has("24C21 EEPROM (50, 0xA0/0xA1): " + said)) << out;
        }
}

TEST_F(ScanTest, TheAddressesAKernelDriverHoldsComeFromSysfs) {
    namespace fs = std::filesystem;
    const fs::path sys = dir / "sys";
    fs::create_directories(sys / "bus/i2c/drivers/at24");
    fs::create_directories(sys / "bus/i2c/devices/3-0050");
    fs::create_directories(sys / "bus/i2c/devices/3-0037");  // declared, no driver bound
    fs::create_directories(sys / "bus/i2c/devices/4-0051");  // another adapter
    fs::create_directory_symlink("../../../../bus/i2c/drivers/at24", sys / "bus/i2c/devices/3-0050/driver");
    fs::create_directory_symlink("../../../../bus/i2c/drivers/at24", sys / "bus/i2c/devices/4-0051/driver");
    const auto held = bus::i2c_drivers_holding(3, sys.string());
    for (int a = 0; a < 128; ++a) EXPECT_EQ(held[static_cast<size_t>(a)], a == 0x50 ? "at24" : "") << a;

    // Which adapter: the device's number (a path that is not a device: its name).
    EXPECT_EQ(bus::i2c_adapter_number("/no/such/i2c-12"), 12);
    EXPECT_EQ(bus::i2c_adapter_number("/no/such/adapter"), -1);
    EXPECT_EQ(bus::i2c_adapter_number("/no/such/i2c-x"), -1);
}

TEST_F(ScanTest, AStuckDataLineIsNamedAndNoAddressIsTried) {
    EXPECT_EQ(scan({"--sim", "--sim-fault", "stuck-sda"}), 1);
    EXPECT_TRUE(has("Lines: SDA is held low")) << out;
    EXPECT_FALSE(has("30:")) << out;
    EXPECT_TRUE(has("Monitor (37, 0x6E/0x6F): does not answer\n"));
}

// The monitor holding the clock past the limit is said as that, not as wiring.
TEST_F(ScanTest, AClockHeldPastTheLimitIsNamedAndNoAddressIsTried) {
    EXPECT_EQ(scan({"--sim", "--sim-fault", "stretch:26"}), 1);
    EXPECT_TRUE(has("Lines: SCL stays low longer than 25 ms after the port releases it: the clock was held low")) << out;
    EXPECT_FALSE(has("joined")) << out;
    EXPECT_FALSE(has("30:")) << out;
}

// A port or adapter that cannot be opened: exit 2, the reason and its remedy on
// standard error with the program's name, nothing probed, as vcp and edid write.
TEST_F(ScanTest, AnAdapterThatCannotBeOpenedIsSaidWithItsRemedy) {
    for (const char* what : {"--i2c", "--port"}) {
        SCOPED_TRACE(what);
        testing::internal::CaptureStderr();
        EXPECT_EQ(scan({what, "no-such-device"}), 2);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(out, "");
        EXPECT_EQ(err.rfind("iicadj: cannot open no-such-device: No such file or directory (", 0), 0u) << err;
        EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    }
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
class TakesEverything final : public bus::I2cDevFile {
public:
    int funcs(unsigned long* mask) override {
        *mask = I2C_FUNC_I2C | I2C_FUNC_SMBUS_QUICK | I2C_FUNC_SMBUS_READ_BYTE;
        return 0;
    }
    int rdwr(i2c_rdwr_ioctl_data*) override { return 0; }
};

TEST_F(ScanTest, EveryAddressAnsweringIsABusFault) {
    TakesEverything dev;
    EXPECT_EQ(scan_on(dev), 1) << out;
    // The link's look at an address no device may answer finds it before the first.
    EXPECT_EQ(row(0x30), "30: XX XX XX XX XX XX XX XX XX XX XX XX XX XX XX XX ");
    EXPECT_TRUE(has("Bus fault: every address answers (SDA held low?)\n")) << out;
    EXPECT_TRUE(has("Monitor (37, 0x6E/0x6F): does not answer\n")) << out;
}

}  // namespace
