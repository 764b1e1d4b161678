// The six adjustment screens on the simulated monitor: what goes over the bus, when,
// what the model file holds afterwards, and what the operator sees.
#include <cerrno>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "alignment/adjust.h"
#include "alignment/adjust_screens.h"
#include "bus/port.h"
#include "link/transport.h"
#include "link/kernel_transport.h"
#include "link/port_lines.h"
#include "model/model_files.h"
#include "model/sfd.h"
#include "console/keys.h"
#include "console/textmem.h"
#include "sim/sim.h"
#include "support/sim_test.h"

namespace {

using enum platform::KeyCode;
using testing_support::screen_attr;
using testing_support::screen_text;

using Sent = std::vector<std::pair<int, int>>;  // (code, value) of each set-value frame

constexpr int kCode0 = 0x40;  // item i has command code 0x40 + i
constexpr int kSaveADJ = 1223;  // offset of SaveADJData in the model file

uint16_t ch(char c) { return platform::key_for_char(static_cast<unsigned char>(c)); }

class AdjustScreens : public testing_support::SimTest {
protected:
    void SetUp() override {
        testing_support::SimTest::SetUp();
        for (int i = 0; i < 30; ++i) {
            FDATA.ADJ_Data[0][i] = static_cast<uint8_t>(kCode0 + i);
            FDATA.ADJ_Data[2][i] = 100;
            FDATA.SaveADJData[i] = static_cast<uint8_t>(50 + i);
        }
        for (int i = 0; i < 6; ++i) FDATA.Cal_Mnt[0][i] = static_cast<int16_t>(300 + i);
        FDATA.MData[0].Work = 1;
        std::strcpy(workname, "T.DAT");
        before = FDATA;
    }

    // Every set-value frame the monitor got, in order; each must be well formed.
    Sent sent() const {
        Sent out;
        for (const sim::MonitorFrame& f : sim.frames()) {
            if (f.bytes.size() != 8 || f.bytes[2] != 0x84) continue;
            EXPECT_TRUE(f.valid) << f.meaning;
            out.emplace_back(f.bytes[4], f.bytes[6]);
        }
        return out;
    }
    // Stop times (ns) of the set-value frames, in order.
    std::vector<int64_t> sent_times() const {
        std::vector<int64_t> out;
        for (const sim::MonitorFrame& f : sim.frames())
            if (f.bytes.size() == 8 && f.bytes[2] == 0x84) out.push_back(f.time_ns);
        return out;
    }

    SFD saved_model() const {
        const std::vector<uint8_t> bytes = read_file("T.SFD");
        SFD r{};
        EXPECT_EQ(bytes.size(), sizeof(SFD));
        if (bytes.size() == sizeof(SFD)) std::memcpy(&r, bytes.data(), sizeof r);
        return r;
    }

    // The work area the screens leave: blanks on light grey.
    static void expect_area_cleared() { expect_cleared(32, 6, 78, 21); }

    // Hands the keys over one at a time, each only when the program waits for one;
    // look(n) sees the screen at the n-th wait, before its key is given.
    void feed(std::vector<uint16_t> keys, std::function<void(int)> look) {
        auto rest = std::make_shared<std::deque<uint16_t>>(keys.begin(), keys.end());
        int n = 0;
        fe.on_wait = [this, rest, look, n]() mutable {
            if (look) look(n);
            ++n;
            if (!rest->empty()) {
                fe.key(rest->front());
                rest->pop_front();
            }
        };
    }

    SFD before{};
};

bool same(const SFD& a, const SFD& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

double ms_between(int64_t a_ns, int64_t b_ns) { return static_cast<double>(b_ns - a_ns) / 1e6; }

TEST_F(AdjustScreens, FosMode1SendsBeforeEveryKeyAndStoresOnEnter) {
    fe.keys({kKeyEnter,                 // prompt: the offered mode 1
             kKeyRight, kKeyDown, ch('m'), kKeyEnter});
    fos_adj();

    // A geometry screen sends the selected value at every pass: the extended key's 0
    // gives a pass with the unchanged value, its scan code the step.
    const Sent want = {{0x40, 50}, {0x40, 50}, {0x40, 51},  // Right
                       {0x40, 51}, {0x41, 51},              // Down (H-SIZE stored 51)
                       {0x41, 52},                          // m is Right
                       {0xEA, 0}};
    EXPECT_EQ(sent(), want);
    // 5 ms inside set_vcp, then the screen's 30 ms before the key.
    const std::vector<int64_t> t = sent_times();
    ASSERT_EQ(t.size(), want.size());
    for (size_t i = 1; i + 1 < t.size(); ++i) {
        EXPECT_GE(ms_between(t[i - 1], t[i]), 35.0) << i;
        EXPECT_LT(ms_between(t[i - 1], t[i]), 37.0) << i;
    }
    // 150 ms after the save command the file is written and the screen has left.
    EXPECT_NEAR(ms_between(t.back(), watch.now_ns()), 155.0, 0.5);

    ASSERT_EQ(sim.saves().size(), 1u);
    EXPECT_EQ(sim.saves()[0].code, 0xEA);
    EXPECT_EQ(sim.saves()[0].values[0x40], 51);
    EXPECT_EQ(sim.saves()[0].values[0x41], 52);

    SFD want_model = before;
    const int16_t geometry[6] = {51, 52, 52, 53, 54, 55};
    for (int i = 0; i < 6; ++i) {
        want_model.Cal_Mnt[0][i] = geometry[i];
        want_model.SaveADJData[i] = static_cast<uint8_t>(geometry[i]);
    }
    EXPECT_TRUE(same(FDATA, want_model));
    EXPECT_TRUE(same(saved_model(), want_model));
    EXPECT_EQ(read_file("T.SFD")[kSaveADJ + 1], 52);
    EXPECT_EQ(mode_no, 1);
    expect_area_cleared();
}

// A step the monitor refuses goes back to the value it last took, and the note the
// commands show stays under the bars while it refuses; on both kinds of bus.
TEST_F(AdjustScreens, ARefusedStepShowsTheNoteAndKeepsTheValueTheMonitorTook) {
    const std::string note = " Monitor refuses the command - Esc cancels ";
    for (const bool kernel : {false, true}) {
        SCOPED_TRACE(kernel ? "kernel adapter" : "port");
        FDATA = before;
        sim::SimMonitor behind_adapter;
        sim::SimMonitor& mon = kernel ? behind_adapter : sim;
        i2c::KernelTransport adapter("/dev/i2c-3", behind_adapter.i2c_dev());
        if (kernel) i2c::set_transport(&adapter);
        ASSERT_TRUE(sim::parse_fault("nack:3", mon.faults));
        std::vector<std::string> values;  // the value shown at each wait with the note
        bool note_after = true;
        feed({kKeyEnter, kKeyRight, kKeyRight, kKeyRight, kKeyEnter}, [&](int) {
            const bool shown = screen_text(33, 19, static_cast<int>(note.size())) == note;
            if (mon.faults.nack_byte < 0) {
                note_after = shown;
                return;
            }
            if (!shown) return;
            values.push_back(screen_text(37, 8, 3));
            if (values.size() == 3) mon.faults.nack_byte = -1;  // the monitor takes frames again
        });
        fos_adj();
        EXPECT_EQ(values, (std::vector<std::string>{" 50", " 50", " 50"}));
        EXPECT_FALSE(note_after) << "the note goes once a value is taken";
        EXPECT_EQ(mon.value(0x40), 51);
        EXPECT_EQ(FDATA.SaveADJData[0], 51);
        expect_area_cleared();
        i2c::set_transport(nullptr);
    }
}

// On a kernel adapter without messages of no bytes (i2c-designware): the monitor is
// looked for with reads of one byte at 0x6F, a step is taken and stored as on any
// bus; an absent monitor is waited for with the note that it does not answer.
TEST_F(AdjustScreens, FosOnAnAdapterWithoutMessagesOfNoBytes) {
    for (const bool absent : {false, true}) {
        SCOPED_TRACE(absent ? "absent" : "present");
        FDATA = before;
        sim::SimMonitor mon;
        mon.adapter = {EREMOTEIO, EREMOTEIO, false, false};
        mon.faults.absent = absent;
        i2c::KernelTransport adapter("/dev/i2c-3", mon.i2c_dev());
        i2c::set_transport(&adapter);
        // The note of a wait, whatever it says, is answered with Esc.
        std::string noted;
        watch.on_pause = [&](int64_t) {
            const std::string row = testing_support::screen_text(0, 10, 80);
            if (noted.empty() && row.find("Esc cancels") != std::string::npos) {
                noted = row;
                fe.key(kKeyEsc);
            }
        };
        fe.keys({kKeyEnter, kKeyRight, kKeyEnter});
        fos_adj();
        watch.on_pause = nullptr;
        EXPECT_EQ(noted, absent ? std::string(20, ' ') + " Monitor does not answer - Esc cancels " + std::string(21, ' ') : "");
        EXPECT_EQ(mon.value(0x40), absent ? -1 : 51);
        EXPECT_EQ(mon.saves().size(), absent ? 0u : 1u);
        expect_area_cleared();
        i2c::set_transport(nullptr);
        fe = {};
    }
}

// SDA sticks low on a bit-banging kernel adapter between two steps, well within a
// second of the last look at the bus: every address would take the next step, and
// it is not shown as taken. The value goes back to the one the monitor holds and the
// fault is named under the bars.
TEST_F(AdjustScreens, SdaStuckBetweenTwoStepsIsNotShownAsTaken) {
    sim::SimMonitor mon;
    mon.adapter.bit_banging = true;
    i2c::KernelTransport adapter("/dev/i2c-3", mon.i2c_dev());
    i2c::set_transport(&adapter);
    std::vector<std::string> values;
    bool noted = false;
    feed({kKeyEnter, kKeyRight, kKeyRight, kKeyRight, kKeyEsc}, [&](int) {
        values.push_back(screen_text(37, 8, 3));
        if (values.size() == 3) mon.faults.stuck_sda = true;  // after the first step is taken
        for (int row = 0; row < 25; ++row)
            noted = noted || testing_support::screen_row(row).find("every address answers") != std::string::npos;
    });
    fos_adj();
    ASSERT_GE(values.size(), 5u);
    EXPECT_EQ(values[2], " 51");
    for (size_t i = 3; i < values.size(); ++i) EXPECT_EQ(values[i], " 51") << i;
    EXPECT_TRUE(noted);
    EXPECT_EQ(mon.value(0x40), 51);
    i2c::set_transport(nullptr);
}

TEST_F(AdjustScreens, FosOtherModeSavesOnTheMonitorButKeepsTheRecordsValues) {
    FDATA.MData[2].Work = 1;
    before = FDATA;
    fe.keys({kKeyBackspace, ch('3'), kKeyEnter, kKeyEnd, kKeyEnter});
    fos_adj();
    EXPECT_EQ(mode_no, 3);
    EXPECT_EQ(sent(), (Sent{{0x40, 50}, {0x40, 50}, {0x40, 100}, {0xEA, 0}}));
    EXPECT_EQ(sim.value(0x40), 100);
    EXPECT_TRUE(same(FDATA, before));
    ASSERT_TRUE(file_exists("T.SFD"));
    EXPECT_TRUE(same(saved_model(), before));
}

TEST_F(AdjustScreens, FosEscLeavesTheMonitorChangedAndStoresNothing) {
    fe.keys({kKeyEnter, kKeyPgUp, kKeyEsc});
    fos_adj();
    EXPECT_EQ(sent(), (Sent{{0x40, 50}, {0x40, 50}, {0x40, 60}}));
    EXPECT_EQ(sim.value(0x40), 60);
    EXPECT_TRUE(sim.saves().empty());
    EXPECT_TRUE(same(FDATA, before));
    EXPECT_FALSE(file_exists("T.SFD"));
    expect_area_cleared();
}

TEST_F(AdjustScreens, FosCancelledPromptSendsNothing) {
    fe.keys({kKeyEsc});
    fos_adj();
    EXPECT_TRUE(sim.frames().empty());
    EXPECT_EQ(mode_no, 1);
    EXPECT_FALSE(file_exists("T.SFD"));
}

TEST_F(AdjustScreens, FosRefusesAModeThatIsNotWorkingOrNotInTheTable) {
    // Mode 31 would find its WORK flag inside the EDID block.
    FDATA.DDC_Data.DATA[12] = 1;
    struct Case {
        const char* what;
        std::vector<uint16_t> keys;
        int mode;
    };
    const std::vector<Case> cases = {
        {"WORK flag 0", {kKeyBackspace, ch('2'), kKeyEnter}, 2},
        {"above the table", {kKeyBackspace, ch('3'), ch('1'), kKeyEnter}, 31},
        {"far above the table", {kKeyBackspace, ch('1'), ch('0'), ch('0'), ch('0'), kKeyEnter}, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mode_no = 1;
        testing_support::PauseWatchClock peek;
        platform::set_clock(&peek);
        std::string shown;
        uint8_t shown_attr = 0;
        int64_t shown_at = -1;
        peek.on_pause = [&](int64_t ms) {
            if (ms < 1000 || shown_at >= 0) return;
            shown = screen_text(10, 15, 51);
            shown_attr = screen_attr(10, 15);
            shown_at = peek.now_ns();
        };
        for (uint16_t k : c.keys) fe.key(k);
        fos_adj();
        platform::set_clock(&watch);
        EXPECT_EQ(shown, " This mode is not working. Please check Mode Info. ");
        EXPECT_EQ(shown_attr, 0x4F);
        // The note stays a second, then another second before the area is cleared.
        EXPECT_EQ(peek.now_ns() - shown_at, 2000000000);
        EXPECT_TRUE(sim.frames().empty());
        EXPECT_EQ(mode_no, c.mode);
        expect_area_cleared();
    }
}

TEST_F(AdjustScreens, FosOffersTheLastModeAgain) {
    FDATA.MData[0].Work = 0;
    FDATA.MData[3].Work = 1;
    fe.keys({kKeyBackspace, ch('4'), kKeyEnter, kKeyEsc});
    fos_adj();
    sim.clear_log();
    // Enter alone keeps the offered 4; mode 1 would have been refused.
    std::string prompt;
    feed({kKeyEnter, kKeyEsc}, [&](int n) {
        if (n == 0) prompt = screen_text(29, 17, 40);
    });
    fos_adj();
    EXPECT_NE(prompt.find("Input Mode NO. for Adjust :"), std::string::npos) << prompt;
    EXPECT_NE(prompt.find('4'), std::string::npos) << prompt;
    EXPECT_EQ(sent(), (Sent{{0x40, 50}}));
}

TEST_F(AdjustScreens, FosDrawsFrameTitleAndItems) {
    adjport[0] = 1;
    bool looked = false;
    feed({kKeyEnter, kKeyUp, kKeyEsc}, [&](int n) {
        if (n != 1) return;  // the first key of the open screen
        looked = true;
        EXPECT_EQ(screen_text(43, 5, 21), "<< FOS  ADJUSTMENT >>");
        EXPECT_EQ(screen_attr(43, 5), 0x1F);
        for (int p = 0; p < 6; ++p) {
            SCOPED_TRACE(p);
            const std::string title = adjtitle[p];
            EXPECT_EQ(screen_text(52, 7 + 2 * p, static_cast<int>(title.size())), title);
            EXPECT_EQ(screen_attr(52, 7 + 2 * p), 0x30);
            EXPECT_EQ(screen_text(37, 8 + 2 * p, 3), " " + std::to_string(50 + p));
            EXPECT_EQ(screen_attr(37, 8 + 2 * p), p == 1 ? 0x1F : 0x17);
            EXPECT_EQ(screen_attr(42, 8 + 2 * p), p == 1 ? 0x1F : 0x17);
            EXPECT_EQ(platform::cell_char(42, 8 + 2 * p), 176);
        }
        // The double-line frame from column 33, row 6 to column 77, row 21.
        EXPECT_EQ(platform::cell_char(32, 5), 0xC9);
        EXPECT_EQ(platform::cell_char(76, 20), 0xBC);
    });
    fos_adj();
    EXPECT_TRUE(looked);
    EXPECT_EQ(adjport[0], 0);
}

TEST_F(AdjustScreens, SelectionMovesRedrawTheNeighboursInTheNormalColour) {
    adjport[5] = 0;
    std::vector<std::vector<uint8_t>> attrs;  // value attribute of each position at each key wait
    feed({kKeyUp, kKeyUp, kKeyEsc}, [&](int) {
        std::vector<uint8_t> a;
        for (int p = 0; p < 3; ++p) a.push_back(screen_attr(37, 8 + 2 * p));
        attrs.push_back(a);
    });
    luminance_adj();
    // One wait per key: the opening, after the first Up, after the second.
    ASSERT_EQ(attrs.size(), 3u);
    EXPECT_EQ(attrs[0], (std::vector<uint8_t>{0x1F, 0x17, 0x17}));
    EXPECT_EQ(attrs[1], (std::vector<uint8_t>{0x17, 0x17, 0x1F}));
    EXPECT_EQ(attrs[2], (std::vector<uint8_t>{0x17, 0x1F, 0x17}));
}

TEST_F(AdjustScreens, BalanceScreensSendAtOnceAndStoreTheirOwnItems) {
    struct Case {
        const char* what;
        void (*run)();
        int first, count;
        const char* title;
        int title_col;
    };
    const Case cases[] = {
        {"balance", balance1_adj, 6, 6, "<< GEOMETRIC BALANCE ADJUSTMENT >>", 36},
        {"MCU PWM", balance2_adj, 24, 3, "<< CONTROL MCU PWM >>", 42},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim.clear_log();  // the saves stay
        const size_t saves_before = sim.saves().size();
        FDATA = before;
        std::string title;
        // Up selects the last item; PgDn lowers it by 10.
        feed({kKeyUp, kKeyPgDn, kKeyEnter}, [&](int n) {
            if (n == 0) title = screen_text(c.title_col - 1, 5, static_cast<int>(std::strlen(c.title)));
        });
        c.run();
        EXPECT_EQ(title, c.title);
        const int first = kCode0 + c.first, last = kCode0 + c.first + c.count - 1;
        const int v_first = 50 + c.first, v_last = 50 + c.first + c.count - 1;
        EXPECT_EQ(sent(), (Sent{{first, v_first}, {first, v_first}, {last, v_last}, {last, v_last},
                                {last, v_last - 10}, {0xEC, 0}}));
        ASSERT_EQ(sim.saves().size(), saves_before + 1);
        EXPECT_EQ(sim.saves().back().code, 0xEC);
        EXPECT_NEAR(ms_between(sent_times().back(), watch.now_ns()), 155.0, 0.5);
        SFD want = before;
        want.SaveADJData[c.first + c.count - 1] = static_cast<uint8_t>(v_last - 10);
        EXPECT_TRUE(same(FDATA, want));
        EXPECT_TRUE(same(saved_model(), want));
        expect_area_cleared();
    }
}

TEST_F(AdjustScreens, EscOnBalanceStoresNothing) {
    fe.keys({kKeyHome, kKeyEsc});
    balance1_adj();
    EXPECT_EQ(sim.value(kCode0 + 6), 0);
    EXPECT_TRUE(same(FDATA, before));
    EXPECT_FALSE(file_exists("T.SFD"));
}

TEST_F(AdjustScreens, ColourScreensSendOnlyAfterAValueKey) {
    FDATA.SaveADJData[16] = 100;  // G-DRIVE at its maximum
    before = FDATA;
    fe.keys({kKeyEnter,                      // colour 1
             kKeyRight,                      // R-DRIVE 65 -> 66
             kKeyDown, kKeyDown, kKeyUp,     // to G-DRIVE, nothing sent
             kKeyRight,                      // at the maximum: still sent
             ch('k'), kKeyHome, kKeyEnd, kKeyPgDn, kKeyPgUp, ch('x'), kKeyEnter});
    drive_adj();
    const Sent want = {{0x4F, 66}, {0x50, 100}, {0x50, 99}, {0x50, 0}, {0x50, 100},
                       {0x50, 90}, {0x50, 100}, {0xEB, 1}};
    EXPECT_EQ(sent(), want);
    // Drive: the file right after the save command, then 200 ms.
    EXPECT_NEAR(ms_between(sent_times().back(), watch.now_ns()), 205.0, 0.5);
    ASSERT_EQ(sim.saves().size(), 1u);
    EXPECT_EQ(sim.saves()[0].code, 0xEB);
    EXPECT_EQ(sim.saves()[0].value, 1);
    SFD want_model = before;
    want_model.SaveADJData[15] = 66;
    EXPECT_TRUE(same(saved_model(), want_model));
    EXPECT_EQ(adjport[3], 1);
}

TEST_F(AdjustScreens, DriveEnterAtOnceSendsOnlyTheSave) {
    struct Case {
        const char* what;
        std::vector<uint16_t> prompt;
        int colour;
    };
    const std::vector<Case> cases = {
        {"Enter keeps 1", {kKeyEnter}, 1},
        {"Esc gives 0", {kKeyEsc}, 0},
        {"typed 2", {kKeyBackspace, ch('2'), kKeyEnter}, 2},
        {"no range: 12", {ch('2'), kKeyEnter}, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim.clear_log();
        for (uint16_t k : c.prompt) fe.key(k);
        fe.key(kKeyEnter);
        drive_adj();
        EXPECT_EQ(sent(), (Sent{{0xEB, c.colour}}));
        EXPECT_TRUE(same(saved_model(), before));
    }
}

TEST_F(AdjustScreens, BiasSavesTheColourThenTheValues) {
    fe.keys({kKeyBackspace, ch('2'), kKeyEnter, kKeyUp, kKeyLeft, kKeyEnter});
    bias_adj();
    // Up selects G2_ADJ (item 23, stored 73).
    EXPECT_EQ(sent(), (Sent{{0x57, 72}, {0xEB, 2}, {0xEC, 0}}));
    const std::vector<int64_t> t = sent_times();
    ASSERT_EQ(t.size(), 3u);
    EXPECT_GE(ms_between(t[1], t[2]), 255.0);
    EXPECT_LT(ms_between(t[1], t[2]), 257.0);
    EXPECT_NEAR(ms_between(t[2], watch.now_ns()), 155.0, 0.5);
    ASSERT_EQ(sim.saves().size(), 2u);
    EXPECT_EQ(sim.saves()[0].code, 0xEB);
    EXPECT_EQ(sim.saves()[1].code, 0xEC);
    SFD want = before;
    want.SaveADJData[23] = 72;
    EXPECT_TRUE(same(FDATA, want));
    EXPECT_TRUE(same(saved_model(), want));
}

TEST_F(AdjustScreens, LuminanceSavesWithoutAPrompt) {
    fe.keys({kKeyDown, ch('M'), kKeyEnter});
    luminance_adj();
    EXPECT_EQ(sent(), (Sent{{0x4D, 64}, {0xEC, 0}}));
    EXPECT_NEAR(ms_between(sent_times().back(), watch.now_ns()), 255.0, 0.5);
    SFD want = before;
    want.SaveADJData[13] = 64;
    EXPECT_TRUE(same(saved_model(), want));
    expect_area_cleared();
}

TEST_F(AdjustScreens, StorePausesComeBeforeOrAfterTheFileAsEachScreenSays) {
    using Pause = std::pair<int, bool>;  // (ms, model file written already)
    struct Case {
        const char* what;
        void (*run)();
        std::vector<uint16_t> keys;
        std::vector<Pause> want;
    };
    const std::vector<Case> cases = {
        {"fos", fos_adj, {kKeyEnter, kKeyEnter}, {{150, false}}},
        {"balance", balance1_adj, {kKeyEnter}, {{150, false}}},
        {"MCU PWM", balance2_adj, {kKeyEnter}, {{150, false}}},
        {"drive", drive_adj, {kKeyEnter, kKeyEnter}, {{200, true}}},
        {"bias", bias_adj, {kKeyEnter, kKeyEnter}, {{250, false}, {150, false}}},
        {"luminance", luminance_adj, {kKeyEnter}, {{250, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(dir / "T.SFD");
        testing_support::PauseWatchClock peek;
        std::vector<Pause> pauses;
        peek.on_pause = [&](int64_t ms) {
            if (ms >= 100) pauses.emplace_back(static_cast<int>(ms), file_exists("T.SFD"));
        };
        platform::set_clock(&peek);
        for (uint16_t k : c.keys) fe.key(k);
        c.run();
        platform::set_clock(&watch);
        EXPECT_EQ(pauses, c.want);
        EXPECT_TRUE(file_exists("T.SFD"));
    }
}

TEST_F(AdjustScreens, EachScreenKeepsItsSelectionBetweenRuns) {
    fe.keys({kKeyDown, kKeyDown, kKeyEsc});
    balance1_adj();
    fe.keys({kKeyEsc});
    luminance_adj();
    sim.clear_log();
    fe.keys({kKeyEsc});
    balance1_adj();
    // The third item, TOP CORNER, is selected and sent at once.
    EXPECT_EQ(sent(), (Sent{{kCode0 + 8, 58}}));
    EXPECT_EQ(adjport[1], 2);
    EXPECT_EQ(adjport[5], 0);
}

TEST_F(AdjustScreens, StartValuesAreTheStoredOnesEveryTime) {
    fe.keys({kKeyEnter, kKeyPgUp, kKeyEsc});
    fos_adj();
    sim.clear_log();
    fe.keys({kKeyEnter, kKeyEsc});
    fos_adj();
    EXPECT_EQ(sent(), (Sent{{0x40, 50}}));
}

TEST_F(AdjustScreens, GivingUpOnAnAbsentMonitorLeavesLikeEsc) {
    sim.faults.absent = true;
    fe.keys({kKeyEnter, kKeyEsc});
    fos_adj();
    EXPECT_TRUE(sent().empty());
    EXPECT_TRUE(sim.saves().empty());
    EXPECT_FALSE(file_exists("T.SFD"));
    EXPECT_TRUE(same(FDATA, before));
    expect_area_cleared();

    fe.keys({kKeyEsc});
    luminance_adj();
    EXPECT_TRUE(sent().empty());
    expect_area_cleared();
}

}  // namespace
