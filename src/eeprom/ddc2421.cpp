// The 24C21 tools. Neither talks to the monitor's microcontroller, neither waits for
// it, and the model record is only read.
#include "eeprom/ddc2421.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "eeprom/edid_identity.h"
#include "journal/journal.h"
#include "link/bus.h"
#include "model/sfd.h"
#include "platform/conio.h"
#include "screen/draw.h"
#include "screen/key_reader.h"
#include "screen/screen.h"

namespace {

constexpr unsigned char kWrite = 0xA0;
constexpr unsigned char kRead = 0xA1;
constexpr int kSize = 128;
constexpr int kPerRow = 10;
constexpr int kFirstRow = 9;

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
    return i2c::transfer(i2c::Lead::None, {&m, 1}).empty() && i2c::all_acked({&m, 1});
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
    return i2c::transfer(i2c::Lead::EightClocks, ms).empty() && i2c::all_acked(ms);
}

}  // namespace

void Write2421(unsigned char addr, unsigned char data) { write_byte(addr, data); }

unsigned char Read2421(unsigned char addr) {
    uint8_t value = 0xFF;
    read_byte(addr, &value);
    return value;
}

bool read_2421_chip(uint8_t out[128]) {
    uint8_t start = 0x00;
    i2c::Message ms[2] = {i2c::write_msg(kWrite, &start, 1),
                          i2c::read_msg(kRead, out, kSize, i2c::ReadAcks::Sequential)};
    return i2c::transfer(i2c::Lead::Stop, ms).empty() && i2c::all_acked(ms);
}

int write_2421() {
    // One clock pulse, then the chip's address alone, held 5 ms before the stop.
    i2c::Message wake = i2c::write_msg(kWrite, nullptr, 0);
    wake.pause_ms = 5;
    i2c::transfer(i2c::Lead::ClockPulse, {&wake, 1});
    delay(500);

    frame_box(1, 15, {4, 8, 73, 22});
    uint8_t checksum = 0;
    bool acked = true;
    for (int addr = 0; addr < kSize; ++addr) {
        const uint8_t written = record_byte(addr);
        acked = write_byte(static_cast<unsigned char>(addr), written) && acked;
        delay(10);  // the chip's write cycle
        uint8_t read = 0xFF;
        acked = read_byte(static_cast<unsigned char>(addr), &read) && acked;
        const int row = kFirstRow + addr / kPerRow;
        if (addr % kPerRow == 0) {
            cursor_to(6, row);
            stdout_printf("%03d  :", addr);
        }
        show_pair(13 + 6 * (addr % kPerRow), row, written, read);
        checksum = static_cast<uint8_t>(checksum + read);
        if (i2c::given_up()) break;  // Esc: the key below takes it
    }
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
