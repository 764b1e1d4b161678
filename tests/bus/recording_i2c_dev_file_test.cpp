// The trace of a kernel I2C adapter: a line per message, read as the link reads the
// kernel's one answer for the transfer, the answer on the last.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bus/recording_i2c_dev_file.h"
#include "link/transport.h"
#include "link/kernel_transport.h"
#include "link/monitor.h"
#include "sim/sim.h"
#include "support/harness.h"
#include "support/sim_test.h"

namespace {

using testing_support::Through;

class RecordingI2cDevFileTest : public testing_support::AppTest {};

TEST_F(RecordingI2cDevFileTest, EachMessageIsATraceLineWithTheKernelsAnswer) {
    sim::SimMonitor mon;
    auto rec = std::make_unique<bus::RecordingI2cDevFile>(std::make_unique<Through>(mon.i2c_dev()), "/dev/i2c-4");
    ASSERT_TRUE(rec->trace_to("t.txt"));
    bus::RecordingI2cDevFile* r = rec.get();
    i2c::KernelTransport bus("/dev/i2c-4", std::move(rec));
    bus.record_to(*r);
    i2c::set_transport(&bus);

    presence_chk();
    set_vcp(0xE2, 0x00);
    uint8_t buf[2];
    read_phase(buf, 2);
    mon.faults.nack_byte = 2;
    set_vcp(0xE2, 0x00);
    mon.faults.nack_byte = -1;
    mon.faults.absent = true;
    presence_chk();
    ASSERT_TRUE(r->trace_to(""));

    std::ifstream in("t.txt");
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l.substr(l.find("ms  ") + 4));
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_NE(lines[0].find("kernel I2C adapter /dev/i2c-4"), std::string::npos) << lines[0];
    const std::string check = "S  09- P, bus check (no device may answer here), the adapter answered: No such device or address";
    const std::vector<std::string> want = {
        check,
        "S  6E+ P  probe",
        // Everything acknowledged, as a data line stuck low would have it: looked at.
        check,
        "S  6E+ 50+ 84+ 03+ E2+ 00+ 00+ 5B+ P  set value 0xE2 = 0x00 (adjust exit), check 5B right",
        check,
        // Bytes that are not all 00 are no stuck line's: not looked at.
        "S  6F+ FF+ FF- P  read 2 bytes from the monitor",
        // Refused: the link finds the byte, and the trace says it of the frame.
        "S  6E+ 50+ 84- 03- E2- 00- 00- 5B- P  set value 0xE2 = 0x00 (adjust exit), check 5B right, the adapter "
        "answered: Remote I/O error",
        "S  6E+ P  probe, finding the byte refused",
    };
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(lines[2 + i], want[i]) << i;
    EXPECT_EQ(lines[12], "S  6E- P  probe, the adapter answered: No such device or address");
    EXPECT_EQ(r->recorder().recent().size(), 11u);
}

}  // namespace
