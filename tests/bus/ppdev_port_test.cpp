// The parallel-port device backend when the device cannot be used.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bus/ppdev_port.h"
#include "support/harness.h"

namespace {

class PpdevPortTest : public testing_support::AppTest {};

using testing_support::contains;

TEST_F(PpdevPortTest, MissingDeviceGivesAnEmptyPortThatSaysWhy) {
    auto port = bus::open_ppdev("no-such-parport");
    port->write_data(0x03);
    EXPECT_EQ(port->read_status(), 0xFF);
    const std::string why = port->problem();
    EXPECT_TRUE(contains(why, "no-such-parport")) << why;
    EXPECT_TRUE(contains(why, "No such file or directory")) << why;
    EXPECT_EQ(port->open_problem(), "cannot open no-such-parport: No such file or directory\n"
                                    "load the parallel-port drivers: modprobe parport_pc ppdev");
    EXPECT_EQ(why.find('\n'), std::string::npos);  // one line on standard error
}

TEST_F(PpdevPortTest, ADeviceThatCannotBeClaimedIsNotUsed) {
    // A plain file opens but is no parallel port: the claim fails.
    write_text("notaport", "x");
    auto port = bus::open_ppdev("notaport");
    EXPECT_EQ(port->read_status(), 0xFF);
    EXPECT_TRUE(contains(port->problem(), "cannot claim notaport")) << port->problem();
    EXPECT_TRUE(contains(port->problem(), "--port")) << port->problem();
}

TEST_F(PpdevPortTest, APortInUseIsSaidAtOnceWithoutWaiting) {
    // Another copy of the program holds the device: this one must not wait for it.
    write_text("busyport", "x");
    const int other = open("busyport", O_RDWR);
    ASSERT_GE(other, 0);
    ASSERT_EQ(flock(other, LOCK_EX), 0);
    auto port = bus::open_ppdev("busyport");
    EXPECT_EQ(port->read_status(), 0xFF);
    EXPECT_TRUE(contains(port->problem(), "busyport is in use")) << port->problem();
    const std::string note = port->open_problem();
    const size_t nl = note.find('\n');
    ASSERT_NE(nl, std::string::npos) << note;
    EXPECT_TRUE(contains(note.substr(nl + 1), "another program holds the port")) << note;
    close(other);
}

// Opened by a user without the right to the device: as root, a child process that
// has given its rights up to "nobody" tries.
TEST_F(PpdevPortTest, PermissionProblemHintsAtTheLpGroup) {
    write_text("locked", "x");
    chmod("locked", 0600);
    chmod(dir.c_str(), 0755);
    const std::string path = (dir / "locked").string();
    const auto said = testing_support::as_ordinary_user(path, [&] {
        auto port = bus::open_ppdev(path);
        return std::to_string(port->read_status()) + "\n" + port->problem() + "\n" + port->open_problem();
    });
    if (!said) GTEST_SKIP() << "running with rights that ignore file modes";
    EXPECT_TRUE(contains(*said, "255\n")) << *said;
    EXPECT_TRUE(contains(*said, "Permission denied")) << *said;
    EXPECT_TRUE(contains(*said, "lp group")) << *said;
    EXPECT_TRUE(contains(*said, "usermod -aG lp")) << *said;
}

}  // namespace
