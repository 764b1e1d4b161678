#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "eeprom/memory_tools.h"
#include "link/kernel_transport.h"
#include "model/sfd.h"
#include "console/keys.h"
#include "support/sim_test.h"

using namespace testing_support;
using Bytes = std::vector<uint8_t>;

namespace {

std::string hex(unsigned v) {
    char b[4];
    std::snprintf(b, sizeof b, "%02X", v & 0xFF);
    return b;
}

class MemoryToolsTest : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        for (int i = 0; i < 128; ++i) FDATA.DDC_Data.DATA[i] = static_cast<int8_t>(0x10 + i);
        for (int r = 0; r < 8; ++r) {
            FDATA.MANUFAC_Data[r][0] = static_cast<uint8_t>(0xA0 + r);
            FDATA.MANUFAC_Data[r][1] = static_cast<uint8_t>(0xB0 + r);
        }
        std::memcpy(&before, &FDATA, sizeof before);
    }
    // Captures the screen while the tool waits for its closing key.
    void run_and_capture(int (*tool)()) {
        fe.on_wait = [&] {
            shot = screen_dump();
            for (int r = 0; r < 25; ++r)
                for (int c = 0; c < 80; ++c) shot_attrs[r][c] = screen_attr(c, r);
        };
        fe.keys({platform::kKeyEnter});
        tool();
        ASSERT_FALSE(shot.empty());
    }
    // 0-based cell text of the captured screen.
    std::string shot_text(int col, int row, int len) const { return shot.substr(81 * row + col, len); }

    SFD before;
    std::string shot;
    uint8_t shot_attrs[25][80] = {};
};

}  // namespace

TEST_F(MemoryToolsTest, WriteEdidWritesEightBlocksAndReportsOk) {
    run_and_capture(kt5_edid);

    for (int i = 0; i < 128; ++i) ASSERT_EQ(sim.eeprom(0xAE, static_cast<uint8_t>(0x80 + i)), 0x10 + i) << i;
    EXPECT_EQ(std::memcmp(&before, &FDATA, sizeof before), 0);

    const auto frames = sent();
    ASSERT_EQ(frames.size(), 9u);
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(frames[k].bytes.size(), 24u);
        EXPECT_TRUE(frames[k].valid);
        EXPECT_EQ(frames[k].bytes[5], 0xAE);
        EXPECT_EQ(frames[k].bytes[6], 0x80 + 16 * k);
        EXPECT_EQ(frames[k].bytes[7], 0x10 + 16 * k);
    }
    EXPECT_EQ(frames[8].bytes, (Bytes{0x6E, 0x50, 0x84, 0x03, 0xE7, 0xAE, 0x80, uint8_t(0x6E ^ 0x50 ^ 0x84 ^ 0x03 ^ 0xE7 ^ 0xAE ^ 0x80)}));
    EXPECT_GE(ms(frames[1].time_ns - frames[0].time_ns), 50);

    EXPECT_EQ(shot_text(5, 6, 6), "000  :");
    EXPECT_EQ(shot_text(5, 18, 6), "120  :");
    EXPECT_EQ(shot_text(12, 6, 5), "10:10");
    EXPECT_EQ(shot_text(12 + 6 * 7, 18, 5), hex(0x10 + 127) + ":" + hex(0x10 + 127));
    EXPECT_EQ(shot_text(61, 19, 16), "EDID Write OK !!");
    EXPECT_EQ(shot_attrs[19][61], 0x9F);
}

TEST_F(MemoryToolsTest, WriteEdidCountsAByteThatReadsBackDifferent) {
    // Between the read request and the read phase one EEPROM byte changes.
    watch.on_pause = [&](int64_t ms) {
        if (ms == 100) sim.set_eeprom(0xAE, 0x80 + 45, 0x00);
    };
    run_and_capture(kt5_edid);
    EXPECT_EQ(shot_text(61, 19, 17), "Error bytes =   1");
    EXPECT_EQ(shot_attrs[19][61], 0x9D);
    // Byte 45 is on row 7 + 4, cell 5: written 3D, read 00; the dump still has all pairs.
    EXPECT_EQ(shot_text(12 + 6 * 5, 10, 5), "3D:00");
    EXPECT_EQ(shot_text(12 + 6 * 7, 18, 5), hex(0x10 + 127) + ":" + hex(0x10 + 127));
}

TEST_F(MemoryToolsTest, WriteEdidWithSilentMonitorReadsFFAndCountsEveryByte) {
    // The monitor answers the wait, then nothing more: the read phase gives FF.
    watch.on_pause = [&](int64_t) { sim.faults.absent = true; };
    run_and_capture(kt5_edid);
    EXPECT_EQ(shot_text(61, 19, 17), "Error bytes = 128");
    EXPECT_EQ(shot_text(12, 6, 5), "10:FF");
}

TEST_F(MemoryToolsTest, WriteEdidIsNoSuccessWhenTheMonitorRefusesItsFrames) {
    // The EEPROM already holds the block, so it reads back right, but the monitor
    // refused every frame at its length byte: nothing was written.
    for (int i = 0; i < 128; ++i) sim.set_eeprom(0xAE, static_cast<uint8_t>(0x80 + i), static_cast<uint8_t>(0x10 + i));
    bool error_note = false;
    watch.on_pause = [&](int64_t ms) {
        if (ms == 50) sim.faults.nack_byte = 2;  // after the wait for the monitor
        if (ms == 1000)
            error_note = screen_text(10, 15, 51) == " Data transmission ERROR! Please check your system!";
    };
    run_and_capture(kt5_edid);
    EXPECT_TRUE(error_note);
    EXPECT_EQ(shot_text(61, 19, 17), "Error bytes =   0");
    EXPECT_EQ(shot_attrs[19][61], 0x9D);
}

TEST_F(MemoryToolsTest, Kt52abSendsManufactureIdColumnByColumn) {
    run_and_capture(kt5_2ab);
    const auto frames = sent();
    ASSERT_EQ(frames.size(), 2u);
    const Bytes& f = frames[0].bytes;
    ASSERT_EQ(f.size(), 24u);
    EXPECT_EQ(f[5], 0xAC);
    EXPECT_EQ(f[6], 0xF0);
    EXPECT_EQ(Bytes(f.begin() + 7, f.begin() + 23),
              (Bytes{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7}));
    EXPECT_EQ(frames[1].bytes[4], 0xE7);
    EXPECT_EQ(frames[1].bytes[5], 0xAC);
    EXPECT_EQ(frames[1].bytes[6], 0xF0);
    EXPECT_EQ(sim.eeprom(0xAC, 0xF8), 0xB0);
    EXPECT_EQ(shot_text(5, 7, 6), "010  :");
    EXPECT_EQ(shot_text(12 + 6 * 3, 7, 5), "B5:B5");  // byte 13: row 5 of column 1
    EXPECT_EQ(shot_text(25, 14, 26), "Manufacture ID Write OK !!");
    EXPECT_EQ(std::memcmp(&before, &FDATA, sizeof before), 0);
}

TEST_F(MemoryToolsTest, EepromDumpsShowBothBlocksWithLabels000To1F0) {
    struct Case {
        int (*tool)();
        uint8_t low, high;
    } cases[] = {{kt5_eeprom1, 0xA8, 0xAA}, {kt5_eeprom2, 0xAC, 0xAE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(hex(c.low));
        for (int r = 0; r < 256; ++r) {
            sim.set_eeprom(c.low, static_cast<uint8_t>(r), static_cast<uint8_t>(r));
            sim.set_eeprom(c.high, static_cast<uint8_t>(r), static_cast<uint8_t>(255 - r));
        }
        sim.clear_log();
        shot.clear();
        run_and_capture(c.tool);

        std::vector<std::pair<uint8_t, uint8_t>> requests;
        for (const auto& f : sent()) requests.push_back({f.bytes[5], f.bytes[6]});
        EXPECT_EQ(requests, (std::vector<std::pair<uint8_t, uint8_t>>{
                                {c.low, 0x00}, {c.low, 0x80}, {c.high, 0x00}, {c.high, 0x80}}));

        EXPECT_EQ(shot_text(3, 6, 4), "000:");
        EXPECT_EQ(shot_text(3, 21, 4), "0F0:");
        EXPECT_EQ(shot_text(40, 6, 4), "100:");
        EXPECT_EQ(shot_text(40, 21, 4), "1F0:");
        EXPECT_EQ(shot_text(7, 6, 32), "000102030405060708090A0B0C0D0E0F");
        EXPECT_EQ(shot_text(7, 21, 32), "F0F1F2F3F4F5F6F7F8F9FAFBFCFDFEFF");
        EXPECT_EQ(shot_text(44, 6, 32), "FFFEFDFCFBFAF9F8F7F6F5F4F3F2F1F0");
        EXPECT_EQ(shot_text(44, 21, 32), "0F0E0D0C0B0A09080706050403020100");
    }
}

TEST_F(MemoryToolsTest, RamDumpSeparatesBytesAndLabels000To0F0) {
    run_and_capture(kt5_ramdata);
    EXPECT_EQ(sent_bytes(), (std::vector<Bytes>{{0x6E, 0x50, 0x84, 0x03, 0xE6, 0x00, 0x00, 0x5F},
                                                {0x6E, 0x50, 0x84, 0x03, 0xE6, 0x7F, 0x00, 0x20}}));
    EXPECT_EQ(shot_text(3, 6, 4), "000:");
    EXPECT_EQ(shot_text(3, 14, 4), "080:");
    EXPECT_EQ(shot_text(3, 21, 4), "0F0:");
    std::string row0;
    for (int j = 0; j < 16; ++j) row0 += hex(sim.ram(static_cast<uint8_t>(j))) + (j < 15 ? " " : "");
    EXPECT_EQ(shot_text(7, 6, 47), row0);
    EXPECT_EQ(shot_text(55, 6, 20), std::string(20, ' ')) << "the right half stays empty";
}

// A USB bridge that carries at most 16 bytes a message: WRITE EDID sends nothing and
// says why on the screen, naming the limit, until a key.
// (A dump's read phase of 128 bytes on a bridge of 64 the same.)
TEST_F(MemoryToolsTest, WriteEdidOnABridgeTooShortForItsFramesSaysTheLimit) {
    const struct {
        int limit;
        int (*tool)();
        const char* note;
    } cases[] = {
        {16, kt5_edid, " the adapter carries at most 16 bytes a message; WRITE EDID needs 23 "},
        {64, kt5_eeprom1, " the adapter carries at most 64 bytes a message; READ EEP 1 needs 128 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note);
        sim::SimMonitor mon;
        mon.adapter.max_len = c.limit;
        i2c::KernelTransport bridge("/dev/i2c-5", mon.i2c_dev());
        i2c::set_transport(&bridge);
        shot.clear();
        run_and_capture(c.tool);
        EXPECT_NE(shot.find(c.note), std::string::npos) << shot;
        EXPECT_TRUE(mon.frames().empty());
        EXPECT_EQ(mon.eeprom(0xAE, 0x80), 0xFF);
        i2c::set_transport(nullptr);
    }
}
