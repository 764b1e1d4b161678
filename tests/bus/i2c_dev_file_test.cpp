// The checks of a kernel I2C adapter's device at start: each problem is named with
// its remedy, and a device that cannot serve is not kept open.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <fcntl.h>
#include <fstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bus/i2c_dev_file.h"
#include "support/harness.h"

namespace {

class I2cDevFileTest : public testing_support::AppTest {};

using testing_support::contains;

// An adapter that answers I2C_FUNCS with the given mask.
class FuncsOnly final : public bus::I2cDevFile {
public:
    explicit FuncsOnly(unsigned long mask) : mask_(mask) {}
    int funcs(unsigned long* mask) override {
        *mask = mask_;
        return 0;
    }
    int rdwr(i2c_rdwr_ioctl_data*) override { return EOPNOTSUPP; }

private:
    unsigned long mask_;
};

// Two copies on one adapter: the second is refused, told who holds it; once the
// first lets go, the device opens again (here a file, refused as no adapter).
TEST_F(I2cDevFileTest, AnAdapterInUseIsRefusedNamingItsHolder) {
    write_text("i2c-5", "");
    const int held = ::open("i2c-5", O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    const auto r = bus::open_i2c_dev_file("i2c-5");
    EXPECT_EQ(r.file, nullptr);
    char comm[64] = {};
    std::ifstream("/proc/self/comm").getline(comm, sizeof comm);
    const std::string who = std::string(comm) + " (process " + std::to_string(::getpid()) + ")";
    EXPECT_EQ(r.open_problem, "i2c-5 is in use by " + who + "\nend it, or name another adapter with --i2c");
    ::close(held);
    EXPECT_TRUE(contains(bus::open_i2c_dev_file("i2c-5").problem, "is not an I2C adapter"));
}

TEST_F(I2cDevFileTest, MissingDeviceAsksForTheI2cDevModule) {
    const auto r = bus::open_i2c_dev_file("i2c-9");
    EXPECT_EQ(r.file, nullptr);
    EXPECT_TRUE(contains(r.problem, "cannot open i2c-9: No such file or directory")) << r.problem;
    EXPECT_TRUE(contains(r.problem, "modprobe i2c-dev")) << r.problem;
}

TEST_F(I2cDevFileTest, FilesThatAreNoAdapterAreRefused) {
    write_text("plain", "x");
    for (const char* path : {"plain", "/dev/null"}) {
        const auto r = bus::open_i2c_dev_file(path);
        EXPECT_EQ(r.file, nullptr) << path;
        EXPECT_TRUE(contains(r.problem, std::string(path) + " is not an I2C adapter")) << r.problem;
    }
}

TEST_F(I2cDevFileTest, AnAdapterWithoutPlainI2cTransfersIsRefused) {
    FuncsOnly smbus(I2C_FUNC_SMBUS_QUICK | I2C_FUNC_SMBUS_BYTE_DATA);
    const std::string why = bus::i2c_functions_problem(smbus, "/dev/i2c-0");
    EXPECT_TRUE(contains(why, "/dev/i2c-0 offers no plain I2C transfers")) << why;
    FuncsOnly full(I2C_FUNC_I2C | I2C_FUNC_SMBUS_QUICK);
    EXPECT_EQ(bus::i2c_functions_problem(full, "/dev/i2c-0"), "");
}

// Opened by a user without the right to the device: as root, a child process that
// has given its rights up to "nobody" tries.
TEST_F(I2cDevFileTest, PermissionProblemNamesTheI2cGroupAndUdev) {
    write_text("locked", "x");
    chmod("locked", 0600);
    const std::string path = (dir / "locked").string();
    chmod(dir.c_str(), 0755);
    const auto why = testing_support::as_ordinary_user(path, [&] {
        const auto r = bus::open_i2c_dev_file(path);
        return r.file ? std::string("opened") : r.problem;
    });
    if (!why) GTEST_SKIP() << "running with rights that ignore file modes";
    EXPECT_TRUE(contains(*why, "Permission denied")) << *why;
    EXPECT_TRUE(contains(*why, "i2c group")) << *why;
    EXPECT_TRUE(contains(*why, "udev rule")) << *why;
}

}  // namespace
