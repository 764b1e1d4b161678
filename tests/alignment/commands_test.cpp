/*
 * Runs the command dialogs to completion on the simulated monitor and checks what they leave
 * behind. Keys are queued before the call, because a dialog returns only after it has used the key
 * that ends it. Hooks look at the screen or alter faults while the dialog is still running:
 * fe.on_wait at a key wait, watch.on_pause at a simulated delay. Afterwards the tests compare bus
 * frames, monitor state, elapsed simulated time and the cleared area. Tests that run several cases
 * share one monitor, so they usually clear its log between cases, while state such as the degauss
 * count carries on.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "alignment/commands.h"
#include "console/keys.h"
#include "console/textmem.h"
#include "support/sim_test.h"

using namespace testing_support;
using enum platform::KeyCode;
using Bytes = std::vector<uint8_t>;

namespace {

using CommandsTest = SimTest;

struct Dialog {
    const char* name;
    void (*run)();
    int clear_top;  // layout A clears from row 6, layout B from row 9
};

// Only dialogs where N and Esc both mean "leave, send nothing" belong here. self_ras does not fit:
// its N sends a frame carrying 0xFF.
const Dialog kConfirmDialogs[] = {
    {"adj_start", adj_start, 6},
    {"adj_exit", adj_exit, 6},
    {"user_clr", user_clr, 6},
    {"degauss_adj", degauss_adj, 9},
};

}  // namespace

TEST_F(CommandsTest, NoOrEscLeavesConfirmDialogsWithoutBusTraffic) {
    for (const Dialog& d : kConfirmDialogs) {
        for (uint16_t key : {platform::key_for_char('N'), platform::key_for_char('n'), uint16_t(kKeyEsc)}) {
            SCOPED_TRACE(std::string(d.name) + " key " + std::to_string(key));
            sim.clear_log();
            fe.keys({platform::key_for_char('x'), key});  // x is passed over
            d.run();
            EXPECT_TRUE(sim.transfers().empty());
            // An empty queue proves that x did not end the dialog; had it done so, the second key
            // would be left over and spoil the next round.
            EXPECT_EQ(fe.keys_left(), 0u);
            expect_cleared(17, d.clear_top, 64, 21);
        }
    }
}

TEST_F(CommandsTest, ConfirmedCommandsSendTheirFrame) {
    struct Case {
        void (*run)();
        char key;
        Bytes frame;
    } cases[] = {
        {adj_exit, 'Y', {0x6E, 0x50, 0x84, 0x03, 0xE2, 0x00, 0x00, 0x5B}},
        {user_clr, 'y', {0x6E, 0x50, 0x84, 0x03, 0xE4, 0x00, 0x01, 0x5C}},
        {degauss_adj, 'y', vcp_frame(0x00, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        sim.clear_log();
        fe.type(std::string(1, c.key));
        c.run();
        EXPECT_EQ(sent_bytes(), std::vector<Bytes>{c.frame});
    }
    // Matching bytes alone would not show that the monitor acted on them, so its resulting state
    // is checked too, once for the three cases together.
    EXPECT_FALSE(sim.adjust_mode());
    EXPECT_TRUE(sim.user_modes_erased());
    EXPECT_EQ(sim.degauss_count(), 1);
}

TEST_F(CommandsTest, DialogTextsAndAttributes) {
    int waits = 0;
    fe.on_wait = [&] {
        ++waits;
        // Column and row arguments count from 0, whereas the frame corners named in the notes
        // below count from 1.
        EXPECT_EQ(screen_text(33, 11, 18), "<< ADJUST START >>");
        EXPECT_EQ(screen_attr(33, 11), 0x9B);
        EXPECT_EQ(platform::cell_char(17, 11), 0xC9);  // outer frame corner at 18,12
        EXPECT_EQ(screen_attr(17, 12), 0x1F);
        EXPECT_EQ(platform::cell_char(20, 13), 0xC9);  // inner frame corner at 21,14
        EXPECT_EQ(screen_attr(20, 13), 0x7F);
        EXPECT_EQ(screen_text(22, 14, 36), " Do you want to Start auto adjust ? ");
        EXPECT_EQ(screen_attr(22, 14), 0x70);
        EXPECT_EQ(screen_text(20, 17, 36), "'Y' Key : You can start to adjust !!");
        EXPECT_EQ(screen_attr(20, 17), 0x1F);
    };
    fe.keys({kKeyEsc});
    adj_start();
    // The checks sit inside the hook, so without a single wait the test would pass having checked
    // nothing.
    EXPECT_GT(waits, 0);
}

TEST_F(CommandsTest, AdjustStartSendsDeviceWriteThenAdjustCodeThenRepeatsE0UntilAcknowledged) {
    // The monitor leaves the length byte unacknowledged until three E0 frames have gone.
    sim.faults.nack_byte = 2;
    int e0_frames = 0;
    watch.on_pause = [&](int64_t) {
        // sent() returns the whole log, so the count starts afresh at each pause instead of adding
        // up earlier frames again.
        e0_frames = 0;
        for (const auto& f : sent())
            if (f.bytes.size() > 4 && f.bytes[4] == 0xE0) ++e0_frames;
        // Lifting the fault in the pause after the third E0 lets the fourth through, which gives 1
        // device write + 1 adjust code + 4 E0 = 6 frames. The first two frames are refused as well
        // but go out once each; only E0 is repeated.
        if (e0_frames == 3) sim.faults.nack_byte = -1;
    };
    fe.type("Y");
    adj_start();

    const auto frames = sent();
    ASSERT_EQ(frames.size(), 6u);
    EXPECT_EQ(frames[0].bytes, (Bytes{0x6E, 0x50, 0x85, 0x03, 0xE8, 0xAC, 0x8A, 0x5D, 0x2B}));
    EXPECT_EQ(frames[1].bytes[4], 0x38);
    EXPECT_EQ(frames[1].bytes[6], 0x5D);
    for (size_t i = 2; i < 6; ++i) EXPECT_EQ(frames[i].bytes[4], 0xE0);
    EXPECT_EQ(frames[5].bytes, vcp_frame(0xE0, 0));
    EXPECT_TRUE(frames[5].valid);
    EXPECT_GE(ms(frames[1].time_ns - frames[0].time_ns), 100);
    EXPECT_LT(ms(frames[1].time_ns - frames[0].time_ns), 110);
    EXPECT_GE(ms(frames[2].time_ns - frames[1].time_ns), 55);  // 5 ms inside set_vcp, then 50
    EXPECT_LT(ms(frames[2].time_ns - frames[1].time_ns), 65);
    // Repeats follow at once: only the 5 ms of set_vcp between them.
    EXPECT_LT(ms(frames[3].time_ns - frames[2].time_ns), 10);
}

TEST_F(CommandsTest, SelfRasterSendsYAsZeroAndNAsFF) {
    struct Case {
        char key;
        uint8_t data, check;
    } cases[] = {{'Y', 0x00, 0x84}, {'n', 0xFF, 0x7B}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        sim.clear_log();
        fe.type(std::string(1, c.key));
        self_ras();
        // Only the data byte differs between the answers, and the checksum follows it: the bytes
        // before it XOR to 84, so 00 leaves 84 and FF turns it into 7B.
        EXPECT_EQ(sent_bytes(), std::vector<Bytes>{Bytes({0x6E, 0x50, 0x85, 0x03, 0xE8, 0xAE, 0x7A, c.data, c.check})});
        EXPECT_EQ(sim.eeprom(0xAE, 0x7A), c.data);
    }
    sim.clear_log();
    fe.keys({kKeyEsc});
    self_ras();
    EXPECT_TRUE(sim.transfers().empty());
}

TEST_F(CommandsTest, SelfRasterNotAcknowledgedShowsErrorForASecondAndClearsTwoSecondsLater) {
    sim.faults.nack_byte = 3;  // the opcode byte
    int64_t shown_from = -1, shown_until = -1;
    watch.on_pause = [&](int64_t) {
        const bool shown = screen_text(10, 15, 51) == " Data transmission ERROR! Please check your system!";
        // The hook sees the clock before the pause is added to it, so shown_from marks the start
        // of the note's second and the two 1000 ms pauses both fall after it.
        if (shown && shown_from < 0) shown_from = platform::now_ms();
        if (shown) shown_until = platform::now_ms();
    };
    fe.type("Y");
    self_ras();
    ASSERT_GE(shown_from, 0);
    EXPECT_EQ(screen_text(10, 15, 51), std::string(51, ' ')) << "the note is gone";
    const int64_t end = platform::now_ms();
    EXPECT_EQ(shown_until, shown_from);  // shown for one pause ...
    EXPECT_GE(end - shown_from, 2000);   // ... of 1000 ms, then 1000 more before the clear
    EXPECT_LT(end - shown_from, 2100);
    // The frame was given up at the unacknowledged byte and ended with a stop.
    const auto& t = sim.transfers().back();
    EXPECT_EQ(t.address, 0x6E);
    // A transfer keeps the address apart, so its bytes start at 0x50, while the frames compared
    // elsewhere start with 0x6E. Byte 3 counted from the address is therefore the last one here.
    EXPECT_EQ(t.bytes, (Bytes{0x50, 0x85, 0x03}));
    EXPECT_TRUE(t.stopped);
}

TEST_F(CommandsTest, TvModeEnterSendsOnEscSendsOffOtherKeysPause) {
    fe.keys({kKeyEnter});
    TV_mode();
    fe.keys({kKeyEsc});
    TV_mode();
    EXPECT_EQ(sent_bytes(), (std::vector<Bytes>{vcp_frame(0x66, 1), vcp_frame(0x66, 0)}));
    EXPECT_FALSE(sim.tv_mode());

    sim.clear_log();
    const int64_t t0 = platform::now_ms();
    fe.keys({platform::key_for_char('q'), kKeyEsc});
    TV_mode();
    // The first frame is the "off" sent by Esc; it can only follow once the pause caused by q is
    // over.
    EXPECT_GE(sent().at(0).time_ns / 1000000 - t0, 500);
}

TEST_F(CommandsTest, DegaussSaysDoneOnlyWhenTheMonitorTookTheCommand) {
    struct Case {
        const char* name;
        int nack_byte;
        bool done;  // the done line, else the transmission error for a second
    };
    for (const Case& c : {Case{"taken", -1, true}, Case{"length byte refused", 2, false}}) {
        SCOPED_TRACE(c.name);
        sim.faults.nack_byte = c.nack_byte;
        bool done = false, error = false;
        watch.on_pause = [&](int64_t ms) {
            if (screen_text(24, 19, 29) == " Your Monitor was degaussed !" && screen_attr(24, 19) == 0x1E)
                done = ms == 500;
            if (screen_text(10, 15, 51) == " Data transmission ERROR! Please check your system!")
                error = ms == 1000;
        };
        fe.type("Y");
        degauss_adj();
        EXPECT_EQ(done, c.done);
        EXPECT_EQ(error, !c.done);
        expect_cleared(17, 9, 64, 21);
    }
}

// An arrow sends its frame at once, even when the choice is already set, as "right twice" shows.
// Enter and Esc merely leave, so neither adds a frame nor takes one back.
TEST_F(CommandsTest, AutoKeyfuncSendsPerRowAndChoice) {
    struct Case {
        const char* name;
        std::vector<uint16_t> keys;
        std::vector<Bytes> frames;
    } cases[] = {
        {"left row 0", {kKeyLeft, kKeyEnter}, {vcp_frame(0x04, 0)}},
        {"left row 1", {kKeyDown, kKeyLeft, kKeyEsc}, {vcp_frame(0xE3, 0)}},
        {"up wraps to row 1", {kKeyUp, kKeyRight, kKeyEnter}, {vcp_frame(0xE3, 1)}},
        {"right twice", {kKeyRight, kKeyRight, kKeyEnter}, {vcp_frame(0xE1, 1), vcp_frame(0xE1, 1)}},
        {"letters act as arrows", {platform::key_for_char('m'), kKeyEnter}, {vcp_frame(0xE1, 1)}},
        {"leave at once", {kKeyEsc}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim.clear_log();
        for (uint16_t k : c.keys) fe.key(k);
        auto_keyfunc();
        EXPECT_EQ(sent_bytes(), c.frames);
        expect_cleared(21, 10, 56, 17);
    }
}

TEST_F(CommandsTest, AutoKeyfuncDrawsChoicesAndCursor) {
    int waits = 0;
    fe.on_wait = [&] {
        ++waits;
        auto& tm = platform::text_memory();
        if (waits == 1) {  // as opened
            EXPECT_EQ(screen_text(24, 12, 11), "FULL SCAN :");
            EXPECT_EQ(screen_text(24, 14, 11), "MODE INFO :");
            EXPECT_EQ(screen_text(37, 14, 14), "<CANCEL>  <OK>");
            EXPECT_EQ(screen_attr(37, 14), 0x9B);
            EXPECT_EQ(screen_attr(47, 14), 0x1F);
            EXPECT_EQ(screen_text(28, 16, 22), " SELECT: [<-] or [->] ");
            // The cursor stands just behind the chosen word: "<CANCEL>" fills columns 37 to 44,
            // giving 45, and "<OK>" fills 47 to 50, giving 51.
            EXPECT_EQ(tm.cursor_x, 45);
            EXPECT_EQ(tm.cursor_y, 12);
        } else if (waits == 2) {  // after Right on row 0
            EXPECT_EQ(screen_attr(37, 12), 0x1F);
            EXPECT_EQ(screen_attr(47, 12), 0x9B);
            EXPECT_EQ(tm.cursor_x, 51);
            EXPECT_EQ(tm.cursor_y, 12);
        } else if (waits == 3) {  // after Down: row 1 still on "<CANCEL>"
            EXPECT_EQ(tm.cursor_x, 45);
            EXPECT_EQ(tm.cursor_y, 14);
        } else if (waits == 4) {  // after Up: back on row 0, which holds "<OK>"
            EXPECT_EQ(tm.cursor_x, 51);
            EXPECT_EQ(tm.cursor_y, 12);
        }
    };
    fe.keys({kKeyRight, kKeyDown, kKeyUp, kKeyEsc});
    auto_keyfunc();
    // Four keys make four waits, so this also proves that every branch above was reached.
    EXPECT_EQ(waits, 4);
}

TEST_F(CommandsTest, EscDuringTheWaitForAnAbsentMonitorGivesUp) {
    sim.faults.absent = true;
    // Y confirms the dialog; Esc is then read by the wait for the monitor, not by the dialog.
    fe.keys({platform::key_for_char('Y'), kKeyEsc});
    adj_exit();
    // The polls appear among the transfers but not in sent(), which is how giving up before the
    // command is told apart from never trying.
    EXPECT_TRUE(sent().empty());
    EXPECT_FALSE(sim.transfers().empty()) << "the monitor was polled";
    expect_cleared(17, 6, 64, 21);
}
