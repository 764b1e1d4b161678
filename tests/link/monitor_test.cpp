// Monitor frames against the simulated monitor: the bytes that cross the bus, their
// check bytes, the acknowledge count, the read phase and the waits for the monitor.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

#include "bus/port.h"
#include "link/i2c_master.h"
#include "link/monitor.h"
#include "link/port_lines.h"
#include "console/conio.h"
#include "console/keys.h"
#include "sim/sim.h"
#include "support/harness.h"

namespace {

using Bytes = std::vector<uint8_t>;
using testing_support::screen_attr;
using testing_support::screen_text;

// Runs actions once the clock has reached their time, at the next port access.
class TimedPort final : public bus::Port {
public:
    explicit TimedPort(bus::Port& inner) : inner_(inner) {}
    // The time is a reading of the program's clock, not a delay from now. A test whose clock has
    // already run on adds platform::now_ms() itself.
    void at(int64_t ms, std::function<void()> fn) { events_.push_back({ms, std::move(fn)}); }
    void write_data(uint8_t v) override {
        // Due actions run before the access is passed on, so a fault set or cleared by one already
        // applies to this very write. With no port access nothing fires, however late it gets.
        fire();
        inner_.write_data(v);
    }
    uint8_t read_status() override {
        fire();
        return inner_.read_status();
    }
    uint16_t base() const override { return inner_.base(); }

private:
    // Goes through the events in the order they were added, not by time; two that are both due at
    // one access run in that order. An action must not call at(): growing events_ would invalidate
    // the loop's iterators.
    void fire() {
        for (auto& e : events_)
            if (e.fn && platform::now_ms() >= e.ms) {
                // The action is taken out and its slot emptied before it runs. So it runs once,
                // and an action that itself reaches the port finds the slot empty instead of
                // starting itself again.
                auto fn = std::move(e.fn);
                e.fn = nullptr;
                fn();
            }
    }
    struct Event {
        int64_t ms;
        std::function<void()> fn;
    };
    bus::Port& inner_;
    std::vector<Event> events_;
};

class MonitorTest : public testing_support::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        bus::set_port(&sim);
        // Has to come after set_port, so that the line check talks to the simulated monitor.
        port_chk();
    }
    // Only the write frames that carry more than the address byte.
    const sim::MonitorFrame& only_frame() {
        // EXPECT and not ASSERT, since ASSERT can only be used in a function returning void. The
        // empty static frame lets the caller's checks fail in the ordinary way when nothing was
        // logged, instead of indexing an empty list.
        EXPECT_EQ(sim.frames().size(), 1u);
        static const sim::MonitorFrame none;
        return sim.frames().empty() ? none : sim.frames()[0];
    }
    sim::SimMonitor sim;
};

// The check byte is the XOR of the bytes before it, address included: 6E^50^84^03 is B9, and
// B9^E2^00^00 gives 5B. The count abus_cnt takes in the address and the check byte, hence 8 for a
// full frame.
TEST_F(MonitorTest, SetValueFramesCarryTheRunningCheckByte) {
    struct Case {
        uint8_t code, value;
        Bytes frame;
    };
    const Case cases[] = {
        {0xE2, 0x00, {0x6E, 0x50, 0x84, 0x03, 0xE2, 0x00, 0x00, 0x5B}},
        {0xE4, 0x01, {0x6E, 0x50, 0x84, 0x03, 0xE4, 0x00, 0x01, 0x5C}},
    };
    for (const Case& c : cases) {
        sim.clear_log();
        // Taken right before the call, as the whole cost is checked: 27 + 784 + 15 = 826 units of
        // 1000 ns up to the frame's time stamp, then exactly 5 ms until set_vcp returns.
        const int64_t t0 = clk.now_ns();
        EXPECT_EQ(set_vcp(c.code, c.value), 1);
        EXPECT_EQ(abus_cnt, 8);
        const auto& f = only_frame();
        EXPECT_EQ(f.bytes, c.frame);
        EXPECT_TRUE(f.valid);
        EXPECT_EQ(sim.value(c.code), c.value);
        // Eight byte writes, the start and the stop on the bus, then the 5 ms pause.
        EXPECT_EQ(f.time_ns - t0, (27 + 8 * 98 + 15) * 1000);
        EXPECT_EQ(clk.now_ns() - f.time_ns, 5000000);
    }
    // The log is cleared at the start of each round, so the frame left here is the last case's.
    EXPECT_EQ(sim.frames()[0].meaning, "set value 0xE4 = 0x01");
    EXPECT_TRUE(sim.user_modes_erased());
}

// The master goes on after the missing acknowledge and sends all eight bytes. Its check byte skips
// the refused 84: 6E^50^03^E4 is D9, where the full XOR would be 5D. The monitor therefore finds
// the frame invalid, and seven acknowledges instead of eight make set_vcp return 0.
TEST_F(MonitorTest, UnacknowledgedByteIsLeftOutOfTheCheckByteAndFailsTheFrame) {
    sim.faults.nack_byte = 2;  // the length byte 0x84
    EXPECT_EQ(set_vcp(0xE4, 0x00), 0);
    EXPECT_EQ(abus_cnt, 7);
    const auto& f = only_frame();
    EXPECT_EQ(f.bytes, (Bytes{0x6E, 0x50, 0x84, 0x03, 0xE4, 0x00, 0x00, 0xD9}));
    EXPECT_FALSE(f.valid);                     // the monitor ignores it
    EXPECT_EQ(sim.eeprom_erase_count(), 0);
    // -1 stands for a code that has no value yet, so the ignored frame left nothing behind.
    EXPECT_EQ(sim.value(0xE4), -1);
}

// One byte longer than a set-value frame: 85 announces five bytes (03 E8 8C 01 20) where 84
// announces four. Full success is thus nine acknowledges here, not eight.
TEST_F(MonitorTest, DeviceWriteOfOneRegister) {
    EXPECT_EQ(Ctrl_Dev(0x8C, 0x01, 0x20), 1);
    EXPECT_EQ(only_frame().bytes, (Bytes{0x6E, 0x50, 0x85, 0x03, 0xE8, 0x8C, 0x01, 0x20, 0xFD}));
    EXPECT_EQ(sim.chip(0x8C, 0x01), 0x20);

    sim.clear_log();
    sim.faults.nack_byte = 8;  // the check byte
    // A return of 0 means that an acknowledge was missing, not that the write had no effect: the
    // check byte was already complete when it was refused, so the frame is valid all the same.
    EXPECT_EQ(Ctrl_Dev(0x88, 0x10, 0x7F), 0);
    EXPECT_EQ(abus_cnt, 8);
    EXPECT_TRUE(only_frame().valid);  // every byte arrived; only the acknowledge was missing
}

// Unlike set_vcp, these requests do not leave refused bytes out of the XOR. For the first case
// B9^E6 is 5F, whether the monitor is there or not.
TEST_F(MonitorTest, ReadRequestsCarryThePlainXorOfTheirBytes) {
    struct Case {
        std::function<void()> send;
        Bytes frame;
    };
    const Case cases[] = {
        {[] { ram_read_request(0x00); }, {0x6E, 0x50, 0x84, 0x03, 0xE6, 0x00, 0x00, 0x5F}},
        {[] { ram_read_request(0x7F); }, {0x6E, 0x50, 0x84, 0x03, 0xE6, 0x7F, 0x00, 0x20}},
        {[] { memory_read_request(0xAE, 0x80); }, {0x6E, 0x50, 0x84, 0x03, 0xE7, 0xAE, 0x80, 0x70}},
    };
    // With a monitor that acknowledges nothing the check byte stays the same.
    for (bool absent : {false, true}) {
        sim.faults.absent = absent;
        for (const Case& c : cases) {
            sim.clear_log();
            c.send();
            const auto& tr = sim.transfers();
            // Raw transfers are compared because an absent monitor decodes no frame, though the
            // bytes still cross the bus. The address is kept apart from the data, so it is put
            // back in front below.
            ASSERT_EQ(tr.size(), 1u);
            Bytes all{tr[0].address};
            all.insert(all.end(), tr[0].bytes.begin(), tr[0].bytes.end());
            EXPECT_EQ(all, c.frame);
            EXPECT_EQ(sim.frames().size(), absent ? 0u : 1u);
        }
    }
}

// Eight blocks of 16 fill 80 to FF. A block frame has 24 bytes: seven up to the register, 16 of
// data and the check byte; its length byte 94 is 80 plus the 20 bytes 03 E8 AE, register and data.
TEST_F(MonitorTest, BlockWriteThenReadPhaseOf128BytesReadsItBack) {
    uint8_t data[128];
    // Multiplying by 7 gives 128 different values modulo 256, so a block or byte that lands in the
    // wrong place shows in the comparison.
    for (int i = 0; i < 128; ++i) data[i] = static_cast<uint8_t>(i * 7 + 3);
    for (int k = 0; k < 8; ++k) {
        block_write(0xAE, static_cast<unsigned char>(0x80 + 16 * k), data + 16 * k);
        delay(50);
    }
    ASSERT_EQ(sim.frames().size(), 8u);
    EXPECT_EQ(sim.frames()[0].bytes.size(), 24u);
    EXPECT_EQ(sim.frames()[0].bytes[2], 0x94);
    for (const auto& f : sim.frames()) EXPECT_TRUE(f.valid) << f.problem;
    EXPECT_EQ(sim.eeprom(0xAE, 0xFF), data[127]);
    // The cell just below the first block still reads FF: nothing was written outside the range.
    EXPECT_EQ(sim.eeprom(0xAE, 0x7F), 0xFF);

    memory_read_request(0xAE, 0x80);
    delay(100);
    uint8_t back[128] = {};
    read_phase(back, 128);
    EXPECT_EQ(Bytes(back, back + 128), Bytes(data, data + 128));
    // The master acknowledged every byte but the last.
    const auto& rd = sim.transfers().back();
    EXPECT_EQ(rd.address, 0x6F);
    EXPECT_TRUE(rd.stopped);
    ASSERT_EQ(rd.acked.size(), 128u);
    EXPECT_TRUE(rd.acked[126]);
    EXPECT_FALSE(rd.acked[127]);
}

// The cases bracket the time the data takes: between 10 and 100 ms normally, between 100 and 250
// ms for a slow monitor. The simulated RAM holds each address XOR 5A, so 10 reads as 4A.
TEST_F(MonitorTest, ReadPhaseGivesFFUntilTheDataIsReady) {
    struct Case {
        bool slow;
        unsigned wait_ms;
        bool ready;
    };
    const Case cases[] = {{false, 10, false}, {false, 100, true}, {true, 100, false}, {true, 250, true}};
    for (const Case& c : cases) {
        sim.faults.slow = c.slow;
        ram_read_request(0x10);
        delay(c.wait_ms);
        uint8_t buf[4];
        read_phase(buf, 4);
        const Bytes want = c.ready ? Bytes{0x10 ^ 0x5A, 0x11 ^ 0x5A, 0x12 ^ 0x5A, 0x13 ^ 0x5A} : Bytes(4, 0xFF);
        EXPECT_EQ(Bytes(buf, buf + 4), want) << c.slow << " " << c.wait_ms;
        if (!c.ready) {  // the request still stands; a later read gets it
            delay(250);
            read_phase(buf, 4);
            EXPECT_EQ(buf[0], 0x10 ^ 0x5A);
        }
    }
}

// presence_chk returns 0 when the monitor answers and 1 when it does not, the reverse of set_vcp's
// result. An unanswered probe still costs a start with address (125 units), a stop (15) and the 5
// ms pause.
TEST_F(MonitorTest, ProbeWithAndWithoutAMonitor) {
    EXPECT_EQ(presence_chk(), 0);
    EXPECT_TRUE(sim.frames().empty());  // the address alone is no frame
    sim.faults.absent = true;
    const int64_t t0 = clk.now_ns();
    EXPECT_EQ(presence_chk(), 1);
    EXPECT_EQ(clk.now_ns() - t0, (125 + 15) * 1000 + 5000000);
}

TEST_F(MonitorTest, WaitForTheMonitorPollsEvery55msAndShowsANoteAfterASecond) {
    // Known cells under the note, to see them put back.
    gotoxy(1, 11);
    textattr(0x1E);
    cputs("........................................................................");
    sim.faults.absent = true;
    TimedPort tp(sim);
    std::string note;
    uint8_t note_attr = 0;
    // Runs from within wait_monitor, at its first port access after 1.5 s, while the note is up.
    // Afterwards the screen could only show the restored cells.
    tp.at(1500, [&] {
        note = screen_text(20, 10, 39);
        note_attr = screen_attr(20, 10);
    });
    tp.at(2000, [&] { sim.faults.absent = false; });
    bus::set_port(&tp);
    EXPECT_TRUE(wait_monitor());
    EXPECT_EQ(note, " Monitor does not answer - Esc cancels ");
    EXPECT_EQ(note_attr, 0x4F);
    EXPECT_EQ(screen_text(20, 10, 39), std::string(39, '.'));
    EXPECT_EQ(screen_attr(20, 10), 0x1E);

    // Probes about 55 ms apart (the 5 ms after each probe, the 50 ms between).
    std::vector<int64_t> starts;
    for (const auto& t : sim.transfers()) starts.push_back(t.start_ns);
    // One round takes 0.14 ms for the probe, 5 ms after it and 50 ms between, 55.14 ms in all, so
    // two seconds hold about 36 of them. This also explains the bounds of 55 and 56 ms below.
    ASSERT_GT(starts.size(), 30u);
    for (size_t i = 1; i < starts.size(); ++i) {
        const int64_t gap = starts[i] - starts[i - 1];
        EXPECT_GE(gap, 55000000);
        EXPECT_LT(gap, 56000000);
    }
    EXPECT_TRUE(sim.transfers().back().address_acked);
}

TEST_F(MonitorTest, EscAbandonsTheWaitOtherKeysAreDropped) {
    sim.faults.absent = true;
    // These keys are waiting before the wait begins; if one of them ended it, the lower bound of
    // 1500 ms would fail.
    fe.type("x");
    fe.keys({platform::kKeyF1});
    TimedPort tp(sim);
    tp.at(1500, [&] { fe.keys({platform::kKeyEsc, platform::kKeyEnter}); });
    bus::set_port(&tp);
    const int64_t t0 = platform::now_ms();
    EXPECT_FALSE(wait_monitor());
    EXPECT_GE(platform::now_ms() - t0, 1500);
    // Esc is noticed within 100 ms, which leaves room for one polling round of about 55 ms.
    EXPECT_LT(platform::now_ms() - t0, 1600);
    EXPECT_NE(screen_text(20, 10, 8), " Monitor");  // the note is gone
    // Esc ended the wait; the key after it is still there for the screen.
    EXPECT_EQ(getch(), 13);
}

// Here the frame itself is repeated, not a probe, and each try stays in the log even when refused.
TEST_F(MonitorTest, RepeatedSetValueUntilAcknowledged) {
    sim.faults.nack_byte = 5;
    TimedPort tp(sim);
    std::string note;
    tp.at(1200, [&] { note = screen_text(20, 10, 43); });
    tp.at(1300, [&] { sim.faults.nack_byte = -1; });
    bus::set_port(&tp);
    EXPECT_TRUE(set_vcp_until_ack(0xE2, 0x00));
    // The monitor takes its address but not the frame.
    EXPECT_EQ(note, " Monitor refuses the command - Esc cancels ");
    EXPECT_NE(screen_text(20, 10, 8), " Monitor");
    // Shows that the tries follow one another without the 50 ms pause of wait_monitor: at 5.826 ms
    // a frame, 1300 ms hold about 223, while with the pause there would be only some 23.
    EXPECT_GT(sim.frames().size(), 100u);
    EXPECT_TRUE(sim.frames().back().valid);
    EXPECT_EQ(sim.value(0xE2), 0);

    sim.faults.absent = true;
    // The key is queued before the call, so a wait that finds Esc already pending gives up as
    // well.
    fe.keys({platform::kKeyEsc});
    EXPECT_FALSE(set_vcp_until_ack(0xE0, 0x00));
}

TEST_F(MonitorTest, TheNoteOfAWaitNamesWhyNothingIsTaken) {
    bus::AbsentPort no_port;
    struct Case {
        const char* name;
        std::function<void()> fault;
        bus::Port* port;
        const char* note;
    };
    const Case cases[] = {
        {"no monitor", [this] { sim.faults.absent = true; }, &sim, " Monitor does not answer - Esc cancels "},
        {"SDA held low", [this] { sim.faults.stuck_sda = true; }, &sim, " Bus fault: SDA held low - Esc cancels "},
        {"SCL held low", [this] { sim.faults.stuck_scl = true; }, &sim, " Bus fault: SCL held low - Esc cancels "},
        {"the clock held past the limit", [this] { sim::parse_fault("stretch:26", sim.faults); }, &sim,
         " Bus fault: the clock was held low - Esc cancels "},
        {"no adapter", [] {}, &no_port, " No adapter on the port - Esc cancels "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The faults of the case before would otherwise add to this one's.
        sim.faults = {};
        c.fault();
        const std::string want = c.note;
        std::string note;
        TimedPort tp(*c.port);
        // Counted from now, since the clock runs on from case to case. The note is read 100 ms
        // before Esc is pressed, because the wait takes it off the screen when it ends.
        tp.at(platform::now_ms() + 1500, [&] { note = screen_text(20, 10, static_cast<int>(want.size())); });
        tp.at(platform::now_ms() + 1600, [&] { fe.keys({platform::kKeyEsc}); });
        bus::set_port(&tp);
        EXPECT_FALSE(wait_monitor());
        EXPECT_EQ(note, want);
        EXPECT_NE(screen_text(20, 10, 8), want.substr(0, 8));  // gone with the wait
        // tp ends with this round, so the port is set back to one that outlives it.
        bus::set_port(&sim);
    }
}

// The master's bytes and the decoder's agree for every frame of a long random run.
TEST_F(MonitorTest, RandomFramesArriveByteForByte) {
    // A fixed seed, so a failing run can be repeated with the same frames.
    std::mt19937 rng(20261222);
    auto byte = [&] { return static_cast<uint8_t>(rng() & 0xFF); };
    std::vector<Bytes> sent;
    for (int i = 0; i < 300; ++i) {
        const int kind = static_cast<int>(rng() % 4);
        Bytes f{0x6E, 0x50};
        if (kind == 0) {
            // Two declarators are evaluated from left to right. Calling byte() twice among a
            // function's arguments would leave the order of the draws to the compiler.
            const uint8_t code = byte(), v = byte();
            set_vcp(code, v);
            f.insert(f.end(), {0x84, 0x03, code, 0x00, v});
        } else if (kind == 1) {
            const uint8_t dev = (rng() & 1) ? 0x8C : 0x88, reg = byte(), v = byte();
            Ctrl_Dev(dev, reg, v);
            f.insert(f.end(), {0x85, 0x03, 0xE8, dev, reg, v});
        } else if (kind == 2) {
            uint8_t data[16];
            for (auto& d : data) d = byte();
            const uint8_t dev = static_cast<uint8_t>(0xA8 + 2 * (rng() % 4)), reg = byte();
            block_write(dev, reg, data);
            f.insert(f.end(), {0x94, 0x03, 0xE8, dev, reg});
            f.insert(f.end(), data, data + 16);
        } else {
            const uint8_t dev = 0xAC, reg = byte();
            memory_read_request(dev, reg);
            f.insert(f.end(), {0x84, 0x03, 0xE7, dev, reg});
            // Gives the monitor time to get the data ready; a read too early would return FF.
            delay(60);
            uint8_t back[16];
            read_phase(back, 16);
            // The expected bytes come from the simulated EEPROM, as earlier block writes may have
            // changed it. The address wraps within 8 bits: from register F8, the ninth byte is
            // that of 00.
            for (int k = 0; k < 16; ++k)
                EXPECT_EQ(back[k], sim.eeprom(dev, static_cast<uint8_t>(reg + k)));
        }
        // A plain XOR is enough here, even for set_vcp: with no fault set every byte is
        // acknowledged, and none is left out of the check byte.
        uint8_t x = 0;
        for (uint8_t b : f) x ^= b;
        f.push_back(x);
        sent.push_back(f);
    }
    // Read phases leave no entry among the frames, so the two lists match one to one. A difference
    // in length stops the test before the loop indexes past the end.
    ASSERT_EQ(sim.frames().size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(sim.frames()[i].bytes, sent[i]) << "frame " << i;
        EXPECT_TRUE(sim.frames()[i].valid) << "frame " << i;
    }
}

}  // namespace
