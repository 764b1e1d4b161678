#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "eeprom/maintenance.h"
#include "process/exit.h"
#include "console/keys.h"
#include "console/textmem.h"
#include "support/sim_test.h"

using namespace testing_support;
using platform::kKeyEsc;
using Bytes = std::vector<uint8_t>;

namespace {

class MaintenanceTest : public SimTest {
protected:
    void mark_eeprom() {
        for (uint8_t dev : std::initializer_list<uint8_t>{0xA8, 0xAA, 0xAC, 0xAE})
            for (int r = 0; r < 256; r += 17) sim.set_eeprom(dev, static_cast<uint8_t>(r), 0x12);
    }
    bool eeprom_all_ff() const {
        for (uint8_t dev : std::initializer_list<uint8_t>{0xA8, 0xAA, 0xAC, 0xAE})
            for (int r = 0; r < 256; ++r)
                if (sim.eeprom(dev, static_cast<uint8_t>(r)) != 0xFF) return false;
        return true;
    }
};

}  // namespace

TEST_F(MaintenanceTest, AllClearOnYErasesTheEepromAndSaysSo) {
    mark_eeprom();
    bool done_shown = false;
    watch.on_pause = [&](int64_t) {
        if (screen_text(24, 19, 35) == " All data in EEPROM are erased !!!!" && screen_attr(24, 19) == 0x1E)
            done_shown = true;
    };
    int waits = 0;
    fe.on_wait = [&] {
        ++waits;
        EXPECT_EQ(screen_text(30, 10, 22), "<< EEPROM ALL CLEAR >>");
        EXPECT_EQ(screen_attr(30, 10), 0x9B);
        EXPECT_EQ(screen_text(25, 13, 30), " Do you want to clear EEPROM ?");
        EXPECT_EQ(screen_text(21, 16, 38), " 'Y' KEY:All EEPROM will be erased !!!");
    };
    fe.type("qy");  // q is passed over
    eeprom_clr();
    EXPECT_GT(waits, 0);
    EXPECT_EQ(sent_bytes(), std::vector<Bytes>{vcp_frame(0xE4, 0)});
    EXPECT_EQ(sim.eeprom_erase_count(), 1);
    EXPECT_TRUE(eeprom_all_ff());
    EXPECT_TRUE(done_shown);
    expect_cleared(17, 9, 64, 21);
}

TEST_F(MaintenanceTest, AllClearNoOrEscSendsNothing) {
    for (uint16_t key : {platform::key_for_char('n'), uint16_t(kKeyEsc)}) {
        sim.clear_log();
        fe.keys({key});
        eeprom_clr();
        EXPECT_TRUE(sim.transfers().empty());
        expect_cleared(17, 9, 64, 21);
    }
}

TEST_F(MaintenanceTest, AllClearAbandonedWithEscDuringTheRepeatsShowsNoDoneLine) {
    sim.faults.nack_byte = 6;  // the value byte: never fully acknowledged
    bool done_shown = false;
    watch.on_pause = [&](int64_t) {
        if (screen_text(24, 19, 35) == " All data in EEPROM are erased !!!!") done_shown = true;
    };
    fe.keys({platform::key_for_char('Y'), kKeyEsc});
    eeprom_clr();
    EXPECT_FALSE(done_shown);
    EXPECT_FALSE(sent().empty());
    expect_cleared(17, 9, 64, 21);
}

TEST_F(MaintenanceTest, InitEepFillsOneOrAllBlocks) {
    struct Case {
        uint16_t key;
        std::vector<uint8_t> devices;
    } cases[] = {
        {platform::key_for_char('3'), {0xAC}},
        {platform::key_for_char('1'), {0xA8}},
        {platform::key_for_char('a'), {0xA8, 0xAA, 0xAC, 0xAE}},
        {platform::key_for_char('5'), {}},
        {kKeyEsc, {}},
        {platform::kKeyLeft, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        mark_eeprom();
        sim.clear_log();
        const int64_t t0 = platform::now_ms();
        fe.keys({c.key});
        init_eep();
        EXPECT_EQ(fe.keys_left(), 0u);

        std::vector<std::pair<uint8_t, uint8_t>> got, want;
        for (uint8_t dev : c.devices)
            for (int k = 0; k < 16; ++k) want.push_back({dev, static_cast<uint8_t>(16 * k)});
        for (const auto& f : sent()) {
            ASSERT_EQ(f.bytes.size(), 24u);
            EXPECT_TRUE(f.valid);
            EXPECT_EQ(Bytes(f.bytes.begin() + 7, f.bytes.begin() + 23), Bytes(16, 0xFF));
            got.push_back({f.bytes[5], f.bytes[6]});
        }
        EXPECT_EQ(got, want);
        for (uint8_t dev : c.devices)
            for (int r = 0; r < 256; ++r) ASSERT_EQ(sim.eeprom(dev, static_cast<uint8_t>(r)), 0xFF);
        if (c.devices.empty()) {
            EXPECT_EQ(sim.eeprom(0xAC, 0), 0x12);
            ASSERT_FALSE(sim.transfers().empty()) << "the monitor is waited for";
            EXPECT_EQ(sim.transfers().front().address, 0x6E);
        }
        EXPECT_GE(platform::now_ms() - t0, 50 * static_cast<int64_t>(want.size()));
        expect_cleared(17, 9, 64, 21);
    }
}

TEST_F(MaintenanceTest, QuitNDoesNotCloseEscReturns) {
    int waits = 0;
    fe.on_wait = [&] {
        ++waits;
        EXPECT_EQ(screen_text(31, 11, 21), "<< EXIT ADJUSTMENT >>");
        EXPECT_EQ(screen_text(25, 14, 32), "Do you want to Exit Adjustment ?");
        EXPECT_EQ(screen_attr(25, 14), 0x70);
        EXPECT_EQ(screen_text(25, 17, 28), "'Y' Key : Exit Adjustment !!");
        EXPECT_EQ(screen_text(4, 23, 7), "Exit : ");
    };
    fe.keys({platform::key_for_char('n'), platform::key_for_char('N'), kKeyEsc});
    exit_main();
    EXPECT_EQ(waits, 3);
    expect_cleared(17, 6, 64, 21);
}

TEST_F(MaintenanceTest, QuitYEndsWithExitCodeOneOnABlackScreen) {
    fe.type("y");
    int code = -1;
    try {
        exit_main();
    } catch (const platform::ProgramExit& e) {
        code = e.code;
    }
    EXPECT_EQ(code, 1);
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c) {
            ASSERT_EQ(platform::cell_char(c, r), ' ');
            ASSERT_EQ(platform::cell_attr(c, r) & 0x70, 0) << c << "," << r;
        }
    EXPECT_EQ(platform::text_memory().cursor_start, 8);
    EXPECT_EQ(platform::text_memory().cursor_end, 9);
    EXPECT_TRUE(sim.transfers().empty());
}
