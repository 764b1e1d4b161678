// The program's bus panel: the link's word on the state where the transfers cannot
// tell (no adapter, a bus fault), the transfers' word otherwise.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bus/port.h"
#include "bus/recording_i2c_dev_file.h"
#include "cli/link_panel.h"
#include "link/transport.h"
#include "link/kernel_transport.h"
#include "link/monitor.h"
#include "link/port_lines.h"
#include "sim/sim.h"
#include "support/harness.h"
#include "support/sim_test.h"

namespace {

using testing_support::Through;

using State = bus::LinkStatus::State;

std::string text(const std::vector<platform::PanelCell>& row) {
    std::string s;
    for (const auto& c : row) s += static_cast<char>(c.ch);
    return s;
}

class LinkPanelTest : public testing_support::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        i2c::set_transport(&bus);
    }
    void TearDown() override {
        i2c::set_transport(nullptr);
        AppTest::TearDown();
    }
    // One presence probe through the kernel backend.
    void probe() {
        i2c::Message m = i2c::write_msg(0x6E, nullptr, 0);
        i2c::transfer(i2c::Lead::None, {&m, 1});
    }
    sim::SimMonitor sim;
    i2c::KernelTransport bus{"/dev/i2c-7", sim.i2c_dev()};
};

TEST_F(LinkPanelTest, TheLinkSaysWhatTheTransfersCannot) {
    cli::LinkPanel missing("/dev/parport0", "cannot open /dev/parport0: No such file or directory", nullptr);
    EXPECT_EQ(missing.status().state, State::kNoAdapter);
    EXPECT_EQ(missing.status().text, "no adapter: cannot open /dev/parport0: No such file or directory");
    // Too long for the panel of a terminal of 120 columns: the rest on the next row.
    const platform::PanelRows narrow = missing.rows(39, 5);
    EXPECT_EQ(text(narrow[1]), "no adapter: cannot open /dev/parport0: ");
    EXPECT_EQ(text(narrow[2]), "No such file or directory              ");
    EXPECT_EQ(text(narrow[3]).substr(0, 8), "      ms");
    // A remedy at the end is shown whole, on as many rows as it takes.
    cli::LinkPanel hint("/dev/parport0",
                        "cannot open /dev/parport0: No such file or directory (load the parallel-port "
                        "drivers: modprobe parport_pc ppdev)",
                        nullptr);
    const platform::PanelRows wide = hint.rows(51, 6);
    EXPECT_EQ(text(wide[1]), "no adapter: cannot open /dev/parport0: No such file");
    EXPECT_EQ(text(wide[2]), "or directory (load the parallel-port drivers:      ");
    EXPECT_EQ(text(wide[3]), "modprobe parport_pc ppdev)                         ");
    EXPECT_EQ(text(wide[4]).substr(0, 8), "      ms");

    cli::LinkPanel panel("/dev/i2c-7", "", &sim.recorder());
    probe();
    EXPECT_EQ(panel.status().text, "ready");

    const uint64_t before = panel.version();
    sim.faults.stuck_sda = true;
    probe();
    EXPECT_NE(panel.version(), before);
    EXPECT_EQ(panel.status().state, State::kBusFault);
    EXPECT_EQ(panel.status().text.rfind("bus fault: ", 0), 0u) << panel.status().text;

    sim.faults.stuck_sda = false;
    sim.faults.absent = true;
    probe();
    EXPECT_EQ(panel.status().text, "monitor not answering");
    const platform::PanelRows rows = panel.rows(51, 6);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(text(rows[1]).substr(0, 22), "monitor not answering ");
    EXPECT_EQ(rows[1][0].attr, bus::panel_attr::kTrouble);
}

// The panel under a refused byte says what the dialog says, on the port and through
// a kernel adapter (whose recording takes the link's reading of each transfer,
// the link's own looks at the bus passed over).
TEST_F(LinkPanelTest, ARefusedByteIsTheSameStateOnBothBuses) {
    for (const int n : {1, 3, 7}) {
        for (const bool kernel : {false, true}) {
            SCOPED_TRACE(std::to_string(n) + (kernel ? " kernel" : " port"));
            sim::SimMonitor mon;
            mon.faults.nack_byte = n;
            auto rec = std::make_unique<bus::RecordingI2cDevFile>(std::make_unique<Through>(mon.i2c_dev()), "/dev/i2c-3");
            bus::RecordingI2cDevFile* r = rec.get();
            i2c::KernelTransport adapter("/dev/i2c-3", std::move(rec));
            adapter.record_to(*r);
            if (kernel) {
                i2c::set_transport(&adapter);
            } else {
                i2c::set_transport(nullptr);
                bus::set_port(&mon);
                port_chk();
            }
            cli::LinkPanel panel("bus", "", kernel ? &r->recorder() : &mon.recorder());
            EXPECT_EQ(set_vcp(0x10, 0x32), 0);
            EXPECT_EQ(panel.status().state, State::kNotAnswering);
            EXPECT_EQ(panel.status().text, "monitor refused byte " + std::to_string(n));
            bus::set_port(nullptr);
        }
    }
}

}  // namespace
