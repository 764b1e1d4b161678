// The 24C21 tools. Neither talks to the monitor's microcontroller, neither waits for
// it, and the model record is only read.
#include "eeprom/ddc2421.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "eeprom/edid_identity.h"
#include "journal/journal.h"
#include "link/transport.h"
#include "model/sfd.h"
#include "process/clock.h"
#include "console/conio.h"
#include "process/reset.h"
#include "screen/draw.h"
#include "screen/key_reader.h"
#include "screen/screen.h"

namespace {

constexpr unsigned char kWrite = 0xA0;
constexpr unsigned char kRead = 0xA1;
constexpr int kSize = 128;
constexpr int kPerRow = 10;
constexpr int kFirstRow = 9;
constexpr int kPage = 8;          // bytes the chip takes in one write
constexpr int kWriteCycleMs = 10;  // the chip's longest write cycle
// Between two offers of the address while the chip is busy: the bus is left idle
// this long, so that the wait costs neither the processor nor a flood of transfers.
constexpr int64_t kPollGapNs = 200000;

EepromPace g_pace = EepromPace::Paged;
platform::StartValues ddc2421_start_values(g_pace);

uint8_t record_byte(int addr) { return static_cast<uint8_t>(FDATA.DDC_Data.DATA[addr]); }

// One cell: left byte, ":", right byte.
void show_pair(int col, int row, uint8_t left, uint8_t right) {
    put_hex2(col, row, 0x1F, left);
    put_text(col + 2, row, 0x13, ":");
    put_hex2(col + 3, row, 0x1D, right);
}

}  // namespace

namespace {

// One byte write; true when the chip acknowledged its address and both bytes.
bool write_byte(unsigned char addr, unsigned char data) {
    uint8_t bytes[2] = {addr, data};
    i2c::Message m = i2c::write_msg(kWrite, bytes, 2);
    m.pause_units = 2;
    return i2c::transfer(i2c::Lead::None, {&m, 1}).ok();
}

// A random read: the word address written, then one byte read after a repeated
// start, the stop straight after it. Eight clocks with SDA released go first: they
// free a chip left in mid-byte. True when the chip acknowledged both addresses and
// the word address.
bool read_byte(unsigned char addr, uint8_t* value) {
    uint8_t word = addr;
    *value = 0xFF;
    i2c::Message ms[2] = {i2c::write_msg(kWrite, &word, 1),
                          i2c::read_msg(kRead, value, 1, i2c::ReadAcks::Sequential)};
    return i2c::transfer(i2c::Lead::EightClocks, ms).ok();
}

}  // namespace

void Write2421(unsigned char addr, unsigned char data) { write_byte(addr, data); }

unsigned char Read2421(unsigned char addr) {
    uint8_t value = 0xFF;
    read_byte(addr, &value);
    return value;
}

// One sequential read from word address 0; an adapter that carries fewer bytes a
// message (a USB bridge) gets as many random reads as it takes, each as long as it
// carries.
bool read_2421_chip(uint8_t out[128]) {
    const int most = std::max(1, i2c::transport().carries(true, kSize));
    bool ok = true;
    for (int from = 0; from < kSize; from += most) {
        uint8_t start = static_cast<uint8_t>(from);
        const int n = std::min(most, kSize - from);
        i2c::Message ms[2] = {i2c::write_msg(kWrite, &start, 1),
                              i2c::read_msg(kRead, out + from, n, i2c::ReadAcks::Sequential)};
        ok = i2c::transfer(from == 0 ? i2c::Lead::Stop : i2c::Lead::EightClocks, ms).ok() && ok;
    }
    return ok;
}

void set_eeprom_pace(EepromPace pace) { g_pace = pace; }

namespace {

// One page of the record from base (a multiple of 8) in one write; true when the
// chip acknowledged its address and every byte.
bool write_page(int base) {
    uint8_t bytes[1 + kPage];
    bytes[0] = static_cast<uint8_t>(base);
    for (int i = 0; i < kPage; ++i) bytes[1 + i] = record_byte(base + i);
    i2c::Message m = i2c::write_msg(kWrite, bytes, 1 + kPage);
    m.pause_units = 2;  // as in a byte write
    return i2c::transfer(i2c::Lead::None, {&m, 1}).ok();
}

// After a write's stop the chip refuses its address until its write cycle is over:
// the address alone is offered until it is acknowledged, for at most 10 ms. An
// adapter that cannot make the address-only transfer (a bus fault) waits the 10 ms
// out instead. A chip that never answers is left to the read-back to show.
void wait_write_cycle() {
    platform::Clock& clock = platform::clock();
    const int64_t deadline = clock.now_ns() + static_cast<int64_t>(kWriteCycleMs) * 1000000;
    for (;;) {
        i2c::Message probe = i2c::write_msg(kWrite, nullptr, 0);
        const bool fault = i2c::transfer(i2c::Lead::None, {&probe, 1}).faulted();
        if (!fault && probe.address_acked) return;
        const int64_t left = deadline - clock.now_ns();
        if (left <= 0) return;
        clock.sleep_ns(fault ? left : std::min(left, kPollGapNs));
    }
}

// The page from base read back with one random read of 8 bytes; true when the chip
// acknowledged it. Bytes it did not send read 0xFF.
bool read_page(int base, uint8_t out[kPage]) {
    uint8_t word = static_cast<uint8_t>(base);
    for (int i = 0; i < kPage; ++i) out[i] = 0xFF;
    i2c::Message ms[2] = {i2c::write_msg(kWrite, &word, 1),
                          i2c::read_msg(kRead, out, kPage, i2c::ReadAcks::Sequential)};
    return i2c::transfer(i2c::Lead::EightClocks, ms).ok();
}

// The cell of one address, its row label first when it starts a row; the byte read
// goes into the checksum.
void show_cell(int addr, uint8_t written, uint8_t read, uint8_t* checksum) {
    const int row = kFirstRow + addr / kPerRow;
    if (addr % kPerRow == 0) {
        cursor_to(6, row);
        stdout_printf("%03d  :", addr);
    }
    show_pair(13 + 6 * (addr % kPerRow), row, written, read);
    *checksum = static_cast<uint8_t>(*checksum + read);
}

// The record written byte by byte, a 10 ms pause after each. True when the chip
// acknowledged everything; false also when given up.
bool write_bytes(uint8_t* checksum) {
    bool acked = true;
    for (int addr = 0; addr < kSize; ++addr) {
        const uint8_t written = record_byte(addr);
        acked = write_byte(static_cast<unsigned char>(addr), written) && acked;
        delay(kWriteCycleMs);
        uint8_t read = 0xFF;
        acked = read_byte(static_cast<unsigned char>(addr), &read) && acked;
        show_cell(addr, written, read, checksum);
        if (i2c::given_up()) return false;  // Esc: the key after the tool takes it
    }
    return acked;
}

// The record written page by page, each page's write cycle waited for by offering
// the chip's address, then the page read back and shown.
bool write_pages(uint8_t* checksum) {
    bool acked = true;
    for (int base = 0; base < kSize; base += kPage) {
        acked = write_page(base) && acked;
        if (i2c::given_up()) return false;
        wait_write_cycle();
        uint8_t read[kPage];
        acked = read_page(base, read) && acked;
        for (int i = 0; i < kPage; ++i) show_cell(base + i, record_byte(base + i), read[i], checksum);
        if (i2c::given_up()) return false;
    }
    return acked;
}

}  // namespace

int write_2421() {
    // One clock pulse, then the chip's address alone, held 5 ms before the stop.
    i2c::Message wake = i2c::write_msg(kWrite, nullptr, 0);
    wake.pause_ms = 5;
    i2c::transfer(i2c::Lead::ClockPulse, {&wake, 1});
    delay(500);

    frame_box(1, 15, {4, 8, 73, 22});
    uint8_t checksum = 0;
    // A page a write where the adapter carries a page's messages; else a byte a write.
    i2c::Transport& t = i2c::transport();
    const bool paged = g_pace == EepromPace::Paged && t.carries(false, 1 + kPage) == 1 + kPage &&
                       t.carries(true, kPage) == kPage;
    const bool acked = paged ? write_pages(&checksum) : write_bytes(&checksum);
    // The checksum reads 00 for a right read-back of a whole EDID block; a chip that
    // did not take every byte is said first, so no failure passes for that.
    if (!acked && !i2c::given_up()) transmission_error();
    char text[32];
    std::snprintf(text, sizeof text, "chksum = %02X", checksum);
    put_text(62, 21, 0x9D, text);
    uint8_t edid[kSize];
    for (int addr = 0; addr < kSize; ++addr) edid[addr] = record_byte(addr);
    journal::record("tool", "WRITE 2421", acked ? std::string(text) : std::string("not acknowledged, ") + text,
                    edid_identity(edid));
    wait_any_key();
    clear_area(3, 8, 78, 22);
    return 1;
}

int read_2421() {
    int compare = 1;
    uint8_t chip_bytes[kSize];
    // " O.K " only for a chip that answered: an absent one reads all 0xFF.
    if (!read_2421_chip(chip_bytes)) compare = 0;

    frame_box(1, 15, {4, 8, 67, 22});
    for (int addr = 0; addr < kSize; ++addr) {
        const uint8_t chip = chip_bytes[addr];
        const uint8_t want = record_byte(addr);
        if (chip != want) compare = 0;
        show_pair(6 + 6 * (addr % kPerRow), kFirstRow + addr / kPerRow, want, chip);
    }
    put_text(60, 21, 0x9D, compare ? " O.K " : " N.G ");
    journal::record("tool", "READ 2421", compare ? "O.K" : "N.G");
    wait_any_key();
    clear_area(3, 8, 78, 22);
    return 1;
}
