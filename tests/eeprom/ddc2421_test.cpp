#include <cstdint>
#include <cerrno>
#include <cstring>
#include <string>

#include "eeprom/ddc2421.h"
#include "link/transport.h"
#include "link/kernel_transport.h"
#include "link/port_lines.h"
#include "model/sfd.h"
#include "console/keys.h"
#include "support/sim_test.h"

using namespace testing_support;

namespace {

class Ddc2421Test : public SimTest {
protected:
    // A valid EDID-like block: bytes 0..126 a pattern, byte 127 makes the sum 0.
    void fill_record() {
        uint8_t sum = 0;
        for (int i = 0; i < 127; ++i) {
            FDATA.DDC_Data.DATA[i] = static_cast<int8_t>(i * 7 + 3);
            sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(FDATA.DDC_Data.DATA[i]));
        }
        FDATA.DDC_Data.DATA[127] = static_cast<int8_t>(-sum);
    }
    uint8_t rec(int i) const { return static_cast<uint8_t>(FDATA.DDC_Data.DATA[i]); }
    static std::string hex(unsigned v) {
        char b[4];
        std::snprintf(b, sizeof b, "%02X", v & 0xFF);
        return b;
    }
};

}  // namespace

TEST_F(Ddc2421Test, ByteWriteAndRandomRead) {
    Write2421(100, 0x3C);
    EXPECT_EQ(sim.ddc(100), 0x3C);
    platform::delay_ms(10);  // the chip's write cycle
    sim.set_ddc(7, 0xA5);
    EXPECT_EQ(Read2421(7), 0xA5);
    const auto& t = sim.transfers();
    ASSERT_GE(t.size(), 2u);
    // The read: address 0xA0 with the register, then a repeated start at 0xA1 and a stop.
    EXPECT_EQ(t[t.size() - 2].address, 0xA0);
    EXPECT_EQ(t[t.size() - 2].bytes, std::vector<uint8_t>{7});
    EXPECT_EQ(t.back().address, 0xA1);
    EXPECT_TRUE(t.back().repeated_start);
    EXPECT_TRUE(t.back().stopped);
    EXPECT_TRUE(sent().empty()) << "nothing goes to the monitor";
}

TEST_F(Ddc2421Test, WriteCopiesRecordAndShowsPairsAndChecksum) {
    fill_record();
    SFD before;
    std::memcpy(&before, &FDATA, sizeof before);
    bool checked = false;
    fe.on_wait = [&] {
        checked = true;
        EXPECT_EQ(screen_text(5, 8, 6), "000  :");
        EXPECT_EQ(screen_attr(5, 8), 0x71) << "the label keeps the frame's colours";
        EXPECT_EQ(screen_text(5, 20, 6), "120  :");
        EXPECT_EQ(screen_text(12, 8, 5), hex(rec(0)) + ":" + hex(rec(0)));
        EXPECT_EQ(screen_attr(12, 8), 0x1F);
        EXPECT_EQ(screen_attr(14, 8), 0x13);
        EXPECT_EQ(screen_attr(15, 8), 0x1D);
        EXPECT_EQ(screen_text(12 + 6 * 7, 20, 5), hex(rec(127)) + ":" + hex(rec(127)));
        EXPECT_EQ(screen_text(12 + 6 * 8, 20, 1), " ") << "the last row holds 8 bytes";
        EXPECT_EQ(screen_text(61, 20, 11), "chksum = 00");
        EXPECT_EQ(screen_attr(61, 20), 0x9D);
    };
    fe.keys({platform::kKeyEnter});
    write_2421();
    EXPECT_TRUE(checked);
    for (int i = 0; i < 128; ++i) ASSERT_EQ(sim.ddc(static_cast<uint8_t>(i)), rec(i)) << i;
    EXPECT_EQ(std::memcmp(&before, &FDATA, sizeof before), 0);
    EXPECT_EQ(screen_text(5, 8, 6), "      ");
    EXPECT_EQ(screen_attr(5, 8) & 0x70, 0x70);
}

// Both paces on both backends leave the same bytes in the chip and the same screen,
// also on a kernel adapter without messages of no bytes (i2c-designware), where the
// chip is asked with reads of one byte.
// Fixed: a write of one byte per address, 10 ms apart. Paged: a write of 8 bytes per
// page, the chip's address offered until its write cycle is over, then one read-back
// of the page.
TEST_F(Ddc2421Test, PagedAndFixedPaceStoreTheSameBytesOnBothBackends) {
    fill_record();
    FDATA.DDC_Data.DATA[9] = 0x00;  // a byte the erased chip does not already hold
    struct Case {
        const char* name;
        EepromPace pace;
        bool kernel;
        int cycle_ms;
        bool designware = false;
    } cases[] = {
        {"fixed, port", EepromPace::Fixed, false, 5},   {"paged, port", EepromPace::Paged, false, 5},
        {"paged, port, 3 ms", EepromPace::Paged, false, 3}, {"paged, port, 10 ms", EepromPace::Paged, false, 10},
        {"fixed, kernel", EepromPace::Fixed, true, 5},  {"paged, kernel", EepromPace::Paged, true, 5},
        {"paged, designware", EepromPace::Paged, true, 5, true},
    };
    std::string first_screen;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < 128; ++i) sim.set_ddc(static_cast<uint8_t>(i), 0xFF);
        sim.set_ddc_write_cycle_ms(c.cycle_ms);
        set_eeprom_pace(c.pace);
        sim.adapter = c.designware ? sim::KernelAdapter{EREMOTEIO, EREMOTEIO, false, false} : sim::KernelAdapter{};
        i2c::KernelTransport kernel("/dev/i2c-9", sim.i2c_dev());
        if (c.kernel) i2c::set_transport(&kernel);
        sim.clear_log();
        std::string shown;
        fe.on_wait = [&] { shown = screen_dump(); };
        fe.keys({platform::kKeyEnter});
        const int64_t t0 = platform::now_ms();
        write_2421();
        const int64_t took = platform::now_ms() - t0;
        i2c::set_transport(nullptr);
        for (int i = 0; i < 128; ++i) ASSERT_EQ(sim.ddc(static_cast<uint8_t>(i)), rec(i)) << i;
        if (first_screen.empty()) first_screen = shown;
        EXPECT_EQ(shown, first_screen);

        // What went to the chip: the writes and how long the tool waited for them.
        int writes = 0;
        bool refused_probe = false;
        for (const auto& t : sim.transfers()) {
            if (t.address == 0xA0 && t.bytes.size() > 1) {
                ++writes;
                EXPECT_EQ(t.bytes.size(), c.pace == EepromPace::Paged ? 9u : 2u);
            }
            if ((t.address & 0xFE) == 0xA0 && t.bytes.empty() && !t.address_acked) refused_probe = true;
        }
        EXPECT_EQ(writes, c.pace == EepromPace::Paged ? 16 : 128);
        if (c.pace == EepromPace::Fixed) {
            EXPECT_GE(took, 505 + 128 * 10);
        } else {
            // The chip was asked while busy, and each page took its write cycle and
            // little more.
            EXPECT_TRUE(refused_probe);
            EXPECT_GE(took, 505 + 16 * c.cycle_ms);
            EXPECT_LT(took, 505 + 16 * (c.cycle_ms + 4));
        }
    }
}

TEST_F(Ddc2421Test, WriteWithChipAbsentReadsFFAndChecksum80) {
    sim.faults.no_2421 = true;
    fill_record();
    sim.adapter = {EREMOTEIO, EREMOTEIO, false, false};
    i2c::KernelTransport designware("/dev/i2c-9", sim.i2c_dev());
    for (const bool kernel : {false, true}) {
        for (EepromPace pace : {EepromPace::Paged, EepromPace::Fixed}) {
            SCOPED_TRACE(kernel ? "designware" : "port");
            i2c::set_transport(kernel ? &designware : nullptr);
            set_eeprom_pace(pace);
            bool error_note = false;
            watch.on_pause = [&](int64_t ms) {
                if (ms == 1000)
                    error_note = screen_text(10, 15, 51) == " Data transmission ERROR! Please check your system!";
            };
            int waits = 0;
            fe.on_wait = [&] {
                ++waits;
                EXPECT_EQ(screen_text(12, 8, 5), hex(rec(0)) + ":FF");
                EXPECT_EQ(screen_text(12 + 6 * 7, 20, 5), hex(rec(127)) + ":FF");
                EXPECT_EQ(screen_text(61, 20, 11), "chksum = 80");
            };
            fe.keys({platform::kKeyEnter});
            const int64_t t0 = platform::now_ms();
            write_2421();
            EXPECT_GT(waits, 0);
            EXPECT_TRUE(error_note);  // a chip that took nothing is said before the checksum
            // A chip that never answers is waited for 10 ms a page at most.
            if (pace == EepromPace::Paged) {
                EXPECT_LT(platform::now_ms() - t0, 505 + 16 * 14 + 1000);
            }
        }
    }
    i2c::set_transport(nullptr);
}

// A bit-banging kernel adapter with SDA held low takes every byte and reads 00:
// the link's look at the bus finds it, and the tool says the transmission failed
// instead of showing a checksum of zeros as a chip's.
TEST_F(Ddc2421Test, WriteOnAKernelAdapterWithSdaHeldLowIsAnError) {
    sim.adapter.bit_banging = true;
    sim.faults.stuck_sda = true;
    i2c::KernelTransport adapter("/dev/i2c-3", sim.i2c_dev());
    i2c::set_transport(&adapter);
    fill_record();
    bool error_note = false;
    watch.on_pause = [&](int64_t ms) {
        if (ms == 1000) error_note = screen_text(10, 15, 51) == " Data transmission ERROR! Please check your system!";
    };
    std::string sum;
    fe.on_wait = [&] { sum = screen_text(61, 20, 11); };
    fe.keys({platform::kKeyEnter});
    write_2421();
    EXPECT_TRUE(error_note);
    EXPECT_NE(sum, "chksum = 00");
    i2c::set_transport(nullptr);
}

// A USB bridge that carries at most 4 bytes a message: WRITE 2421 writes a byte a
// write instead of a page, READ 2421 reads the chip in pieces of 4; the chip ends up
// holding the record and READ 2421 says so. No message longer than 4 bytes is sent.
TEST_F(Ddc2421Test, ABridgeWithShortMessagesGetsWhatItCarries) {
    fill_record();
    for (int i = 0; i < 128; ++i) sim.set_ddc(static_cast<uint8_t>(i), 0xFF);
    sim.adapter.max_len = 4;
    i2c::KernelTransport bridge("/dev/i2c-9", sim.i2c_dev());
    i2c::set_transport(&bridge);
    sim.clear_log();
    fe.keys({platform::kKeyEnter});
    write_2421();
    for (int i = 0; i < 128; ++i) ASSERT_EQ(sim.ddc(static_cast<uint8_t>(i)), rec(i)) << i;
    std::string verdict;
    fe.on_wait = [&] { verdict = screen_text(59, 20, 5); };
    fe.keys({platform::kKeyEnter});
    read_2421();
    EXPECT_EQ(verdict, " O.K ");
    for (const auto& t : sim.transfers()) EXPECT_LE(t.bytes.size(), 4u);
    i2c::set_transport(nullptr);
}

TEST_F(Ddc2421Test, ReadComparesChipWithRecord) {
    struct Case {
        const char* name;
        bool absent;
        bool record_ff;
        int differing;  // address of a byte changed in the chip, -1 none
        const char* verdict;
    } cases[] = {
        {"match", false, false, -1, " O.K "},
        {"one byte differs", false, false, 77, " N.G "},
        {"last byte differs", false, false, 127, " N.G "},
        {"chip absent", true, false, -1, " N.G "},
        // The all-FF read of a missing chip is no match: nothing answered.
        {"chip absent, record all FF", true, true, -1, " N.G "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim.faults.no_2421 = c.absent;
        fill_record();
        if (c.record_ff) std::memset(FDATA.DDC_Data.DATA, 0xFF, 128);
        for (int i = 0; i < 128; ++i) sim.set_ddc(static_cast<uint8_t>(i), rec(i));
        if (c.differing >= 0) sim.set_ddc(static_cast<uint8_t>(c.differing), rec(c.differing) ^ 0x01);
        sim.clear_log();
        std::string verdict, first_cell;
        fe.on_wait = [&] {
            verdict = screen_text(59, 20, 5);
            first_cell = screen_text(5, 8, 5);
        };
        fe.keys({platform::kKeyEsc});
        read_2421();
        EXPECT_EQ(verdict, c.verdict);
        EXPECT_EQ(first_cell, hex(rec(0)) + ":" + (c.absent ? "FF" : hex(rec(0))));
        // One sequential read of all 128 bytes, ended by a stop.
        const auto& t = sim.transfers().back();
        EXPECT_EQ(t.address, 0xA1);
        EXPECT_EQ(t.bytes.size(), 128u);
        EXPECT_TRUE(t.stopped);
        EXPECT_TRUE(sent().empty());
    }
}

TEST_F(Ddc2421Test, EscAtTheLongestBusUnitLeavesWriteWithoutTheRestOfItsBusWork) {
    // At 100 us a unit each 24C21 byte takes about 40 ms; Esc, looked at between
    // bytes, ends the bus work at the first transfer after it and the key leaves.
    platform::set_bus_unit_ns(bus_timing::kMaxUnitNs);
    fill_record();
    fe.keys({platform::kKeyEsc});
    const int64_t t0 = platform::now_ms();
    write_2421();
    // The 500 ms after the chip's wake-up are the tool's own; then one transfer.
    EXPECT_LT(platform::now_ms() - t0, 700);
    EXPECT_EQ(fe.keys_left(), 0u);
    EXPECT_NE(sim.ddc(127), rec(127));
}
