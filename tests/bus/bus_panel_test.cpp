// The bus record and the live bus panel drawn from it: what each transfer means, the
// link's state, and the panel's rows for a session on the simulated monitor.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bus/bus_panel.h"
#include "bus/recorder.h"
#include "link/monitor.h"
#include "support/sim_test.h"

namespace {

using bus::PanelRows;
using bus::BusPanelModel;
using bus::Transfer;

std::string row_text(const std::vector<bus::PanelCell>& row) {
    std::string s;
    for (const auto& c : row) s += static_cast<char>(c.ch);
    return s;
}

std::string rows_text(const PanelRows& rows) {
    std::string s;
    for (const auto& r : rows) s += row_text(r) + "\n";
    return s;
}

// A transfer with every byte acknowledged (or as the pattern says: '-' refused).
Transfer transfer(uint8_t address, std::vector<uint8_t> bytes, int64_t t_ms = 0, std::string refused = {}) {
    Transfer t;
    t.start_ns = t.end_ns = t_ms * 1000000;
    t.address = address;
    t.address_acked = refused.empty() || refused[0] != '-';
    t.bytes = std::move(bytes);
    for (size_t i = 0; i < t.bytes.size(); ++i) t.acked.push_back(!(i + 1 < refused.size() && refused[i + 1] == '-'));
    t.stopped = true;
    return t;
}

// A frame to the monitor, 6E first, with the check byte of every byte before it added.
Transfer frame(std::vector<uint8_t> after_address) {
    uint8_t x = 0x6E;
    for (uint8_t b : after_address) x ^= b;
    after_address.push_back(x);
    return transfer(0x6E, after_address);
}

TEST(BusPanelModel, FoldsTransfersRepeatedBackToBackAndKeepsTheMostRecent) {
    BusPanelModel m;
    for (int i = 0; i < 3; ++i) m.add(transfer(0x6E, {}, 55 * i, "-"));
    ASSERT_EQ(m.entries().size(), 1u);
    EXPECT_EQ(m.entries().back().count, 3u);
    EXPECT_EQ(m.entries().back().first_ns, 0);
    EXPECT_EQ(m.entries().back().last.start_ns, 110 * 1000000);
    m.add(transfer(0x6E, {}, 165));  // answered this time: not the same transfer
    ASSERT_EQ(m.entries().size(), 2u);
    EXPECT_EQ(m.entries().back().count, 1u);

    for (size_t i = 0; i < 3 * BusPanelModel::kEntries; ++i) m.add(transfer(0xA0, {static_cast<uint8_t>(i)}));
    EXPECT_EQ(m.entries().size(), BusPanelModel::kEntries);
    EXPECT_EQ(m.entries().back().last.bytes[0], static_cast<uint8_t>(3 * BusPanelModel::kEntries - 1));
}

// The panel takes from the recorder only what it has not seen, so a long wait
// counts every probe, not just those still in the recorder's window.
TEST(BusPanelModel, CountsPastTheRecordersWindow) {
    bus::BusRecorder rec("test");
    BusPanelModel m;
    const size_t n = bus::BusRecorder::kRecentTransfers + 500;
    for (size_t i = 0; i < n; ++i) {
        rec.transfer(transfer(0x6E, {}, static_cast<int64_t>(55 * i), "-"));
        if (i % 100 == 0) m.sync(rec);
    }
    m.sync(rec);
    m.sync(rec);
    ASSERT_EQ(m.entries().size(), 1u);
    EXPECT_EQ(m.entries().back().count, n);
}

TEST(BusPanel, SaysWhatEachTransferMeans) {
    struct Case {
        Transfer t;
        std::string text, verdict;
    };
    const std::vector<uint8_t> block{0x50, 0x94, 0x03, 0xE8, 0x8C, 0x20, 1, 2, 3, 4, 5, 6, 7, 8,
                                     9,    10,   11,   12,   13,   14,   15, 16};
    Transfer no_stop = frame({0x50, 0x84, 0x03, 0x20, 0x00, 0x81});
    no_stop.stopped = false;
    const std::vector<Case> cases = {
        {transfer(0x6E, {}), "probe", ""},
        {transfer(0x6E, {0x50, 0x84, 0x03, 0xE2, 0x00, 0x00, 0x5B}), "set 0xE2 = 0 (adjust exit)", "ok"},
        {frame({0x50, 0x84, 0x03, 0x20, 0x00, 0x81}), "set 0x20 = 129", "ok"},
        // The length byte refused: the running check byte leaves it out.
        {transfer(0x6E, {0x50, 0x84, 0x03, 0xE4, 0x00, 0x00, 0xD9}, 0, "+ -"), "set 0xE4 = 0 (erase whole EEPROM)",
         "bad check, 5D expected"},
        {transfer(0x6E, {0x50, 0x85, 0x03, 0xE8, 0x8C, 0x01, 0x20, 0xFD}), "device write 8C reg 01 = 0x20", "ok"},
        {frame(block), "block write 8C reg 20", "ok"},
        {frame({0x50, 0x84, 0x03, 0xE7, 0xAE, 0x80}), "read request AE 80", "ok"},
        {transfer(0x6E, {0x50, 0x84, 0x03, 0xE6, 0x00, 0x00, 0x5F}), "RAM read request 00", "ok"},
        {frame({0x51, 0x84, 0x03, 0x20, 0x00, 0x81}), "set 0x20 = 129", "bad frame: source 0x51, not 0x50"},
        {frame({0x50, 0x83, 0x03, 0x20, 0x00, 0x81}), "set 0x20 = 129",
         "bad frame: length byte 0x83, 4 bytes follow it"},
        {no_stop, "set 0x20 = 129, no stop", "ok"},
        {transfer(0x6E, {0x50, 0x84}), "short frame", ""},
        {transfer(0x6F, std::vector<uint8_t>(128, 0xFF)), "read phase 128 bytes", ""},
        {transfer(0xA1, std::vector<uint8_t>(128, 0xFF)), "24C21 read 128 bytes", ""},
        {transfer(0xA1, {0x00}), "24C21 read 1 byte", ""},
        {transfer(0xA0, {0x05, 0x3A}), "24C21 write 05 = 3A", ""},
        {transfer(0xA0, {0x05}), "24C21 address 05", ""},
        {transfer(0xA0, {}), "24C21 probe", ""},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const bus::Meaning m = bus::transfer_meaning(cases[i].t);
        EXPECT_EQ(m.text, cases[i].text) << i;
        EXPECT_EQ(m.verdict, cases[i].verdict) << i;
        EXPECT_EQ(m.check == bus::Meaning::Check::kRight, cases[i].verdict == "ok") << i;
    }
}

TEST(BusPanelModel, TheLatestTransferTellsWhetherTheMonitorAnswersAndTakesItAll) {
    using State = bus::LinkStatus::State;
    BusPanelModel m;
    EXPECT_EQ(m.status().text, "ready");
    m.add(transfer(0x6E, {}, 0, "-"));
    EXPECT_EQ(m.status().state, State::kNotAnswering);
    EXPECT_EQ(m.status().text, "monitor not answering");
    m.add(transfer(0xA0, {}, 0, "-"));
    EXPECT_EQ(m.status().text, "24C21 not answering");
    m.add(transfer(0x6E, {0x50, 0x84, 0x03, 0xE4, 0x00, 0x00, 0xD9}, 0, "+ -"));
    EXPECT_EQ(m.status().state, State::kNotAnswering);
    EXPECT_EQ(m.status().text, "monitor refused byte 2");
    m.add(transfer(0x6F, {0x01, 0x02}, 0, "+ -"));  // the master's own last "no" is no refusal
    EXPECT_EQ(m.status().text, "ready");
    m.add(frame({0x50, 0x84, 0x03, 0x20, 0x00, 0x81}));
    EXPECT_EQ(m.status().state, State::kReady);
    EXPECT_EQ(m.status().text, "ready");
}

class BusPanelSession : public testing_support::SimTest {};

// The monitor silent for a while, then PRESET EXIT's command sent until it is taken
// (its length byte refused at first), then a value step: the panel at the width it has
// beside the screen in a terminal of 132 columns.
TEST_F(BusPanelSession, PanelRowsOfASession) {
    // Made on the test's clock, so that its recording's times count from here.
    sim::SimMonitor mon;
    bus::set_port(&mon);
    mon.faults.absent = true;
    int pauses = 0;
    watch.on_pause = [&](int64_t) {
        ++pauses;
        if (pauses == 5) mon.faults.absent = false;  // 5 probes, each with its pause of 55 ms
        if (pauses == 9) mon.faults.nack_byte = -1;
    };
    ASSERT_TRUE(wait_monitor());
    mon.faults.nack_byte = 2;
    ASSERT_TRUE(set_vcp_until_ack(0xE2, 0x00));
    set_vcp(0x20, 129);

    BusPanelModel model;
    model.sync(mon.recorder());
    const bus::LinkStatus ready = model.status();
    const std::string name = "SIMULATED MONITOR (no real hardware)";
    const PanelRows rows = model.rows(name, ready, 51, 12);
    EXPECT_EQ(rows_text(rows),
              "SIMULATED MONITOR (no real hardware)               \n"
              "ready                                              \n"
              "      ms ad bytes, what they mean                  \n"
              "     220 6E- probe x5                              \n"
              "     275 6E  probe                                 \n"
              "     292 6E  50 84-03 E2 00 00 DF                  \n"
              "             set 0xE2 = 0 (adjust exit) bad check, \n"
              "             5B expected x3                        \n"
              "     298 6E  50 84 03 E2 00 00 5B                  \n"
              "             set 0xE2 = 0 (adjust exit) ok         \n"
              "     304 6E  50 84 03 20 00 81 18 set 0x20 = 129 ok\n"
              "                                                   \n");
    // Refused bytes and bad check bytes stand out; a right one does not.
    namespace pa = bus::panel_attr;
    EXPECT_EQ(rows[0][50].attr, pa::kBackend);
    EXPECT_EQ(rows[1][0].attr, pa::kReady);
    EXPECT_EQ(rows[3][11].attr, pa::kTrouble);  // the address mark of the silent probes
    EXPECT_EQ(rows[5][16].attr, pa::kTrouble);  // 84, refused
    EXPECT_EQ(rows[5][18].attr, pa::kTrouble);  // and its mark
    EXPECT_EQ(rows[5][13].attr, pa::kByte);
    EXPECT_EQ(rows[5][31].attr, pa::kTrouble);  // DF, the wrong check byte
    EXPECT_EQ(rows[8][31].attr, pa::kByte);     // 5B, the right one
    EXPECT_EQ(rows[6][40].attr, pa::kTrouble);  // "bad check"
    EXPECT_EQ(rows[9][40].attr, pa::kReady);    // "ok"
    EXPECT_EQ(rows[7][25].attr, pa::kCount);

    EXPECT_EQ(rows[10][50].attr, pa::kReady);

    // Less room: the newest entries that fit whole, against the bottom.
    const PanelRows few = model.rows(name, ready, 51, 7);
    EXPECT_EQ(row_text(few[3]).find_first_not_of(' '), std::string::npos);
    EXPECT_EQ(row_text(few[4]), row_text(rows[8]));
    EXPECT_EQ(row_text(few[6]), row_text(rows[10]));
}

}  // namespace
