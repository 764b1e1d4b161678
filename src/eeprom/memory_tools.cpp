// Tools on the monitor's own memories. Each waits for the monitor, draws its frame,
// fills it as the transfers run, shows its verdict, waits for a key and clears. A
// write tool calls it a success only when the monitor took every frame and what it
// reads back is what was sent; a transfer the monitor did not take is shown with the
// transmission error note.
#include "eeprom/memory_tools.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

#include "eeprom/edid_identity.h"
#include "journal/journal.h"
#include "link/transport.h"
#include "link/monitor.h"
#include "model/sfd.h"
#include "console/conio.h"
#include "screen/draw.h"
#include "screen/key_reader.h"
#include "screen/screen.h"

namespace {

// Write-and-check screen: 10 pairs per row from row 7, label at column 6.
constexpr int kPairsPerRow = 10;
constexpr int kPairFirstRow = 7;

int pair_row(int i) { return kPairFirstRow + i / kPairsPerRow; }
int pair_col(int i) { return 13 + 6 * (i % kPairsPerRow); }

void show_written(int i, uint8_t value) {
    if (i % kPairsPerRow == 0) {
        cursor_to(6, pair_row(i));
        stdout_printf("%03d  :", i);
    }
    put_hex2(pair_col(i), pair_row(i), 0x1F, value);
    put_text(pair_col(i) + 2, pair_row(i), 0x13, ":");
}

void show_read(int i, uint8_t value) { put_hex2(pair_col(i) + 3, pair_row(i), 0x1D, value); }

void show_written_block(int first, const uint8_t* bytes) {
    for (int m = 0; m < 16; ++m) show_written(first + m, bytes[m]);
}

// The bus work of a write tool with its screen: each block shown as it goes out, the
// bytes read back beside them, and the verdict at (col, row). Returns the verdict as
// shown.
std::string write_and_check(unsigned char dev, unsigned char first_reg, const uint8_t* sent, int n,
                            int col, int row, const char* ok_text) {
    uint8_t back[128];
    const WriteCheck check = write_read_back(dev, first_reg, sent, n, back, show_written_block);
    for (int i = 0; i < n; ++i) show_read(i, back[i]);
    if (check.ok()) {
        put_text(col, row, 0x9F, ok_text);
        return ok_text;
    }
    if (!check.acked && !i2c::given_up()) transmission_error();
    char text[32];
    std::snprintf(text, sizeof text, "Error bytes = %3d", check.errors);
    put_text(col, row, 0x9D, text);
    // The note goes after a second; what the journal says stays on the screen.
    if (!check.acked) put_text(6, row, 0x9D, kNotAcknowledged);
    return check.acked ? std::string(text) : std::string("not acknowledged, ") + text;
}

void open_write_screen() { frame_box(1, 15, {4, 6, 73, 21}); }
void close_write_screen() {
    wait_any_key();
    clear_area(3, 6, 78, 21);
}

// Dump screens: 16 bytes per row from row 7; 256 bytes per half.
void open_dump_screen() { frame_box(1, 22, {2, 6, 78, 23}); }
void close_dump_screen() {
    wait_any_key();
    clear_area(2, 6, 78, 23);
}

// Byte i (0 to 511) of an EEPROM dump: the first 256 on the left, the rest on the
// right, 32 hexadecimal digits to a row.
void show_eeprom_byte(int i, uint8_t value) {
    const bool right = i >= 256;
    const int row = 7 + (i % 256) / 16;
    const int j = i % 16;
    if (j == 0) {
        cursor_to(right ? 41 : 4, row);
        stdout_printf("%03X:", i);
    }
    put_hex2((right ? 45 : 8) + 2 * j, row, 0x1F, value);
}

int eeprom_dump(const char* name, unsigned char low_dev, unsigned char high_dev) {
    if (refused_for_length(name, kRequestFrame, 128)) return 0;
    if (!wait_monitor()) {
        clear_area(2, 6, 78, 23);
        return 0;
    }
    open_dump_screen();
    const unsigned char devs[4] = {low_dev, low_dev, high_dev, high_dev};
    uint8_t data[128];
    bool acked = true;
    for (int q = 0; q < 4; ++q) {
        acked = memory_read_request(devs[q], q % 2 == 0 ? 0x00 : 0x80) && acked;
        delay(100);
        acked = read_phase(data, 128) && acked;
        for (int m = 0; m < 128; ++m) show_eeprom_byte(128 * q + m, data[m]);
        if (i2c::given_up()) break;  // Esc: the key below takes it
    }
    if (!acked && !i2c::given_up()) transmission_error();  // what is shown is not all the monitor's
    close_dump_screen();
    return 1;
}

// A write tool from start to end: the wait for the monitor (Esc leaves with the area
// cleared), the frame, the writes with their check, the key, the clear. The journal
// records the verdict as shown, with the detail given.
int write_tool(const char* name, unsigned char dev, unsigned char first_reg, const uint8_t* sent, int n, int vx,
               int vy, const char* ok_text, const journal::Detail& detail, bool* ok = nullptr) {
    // An adapter whose messages are too short for the frames: said, nothing sent.
    if (refused_for_length(name, kBlockFrame, n, &detail)) return 0;
    if (!journal::reached(wait_monitor(), "tool", name)) {
        clear_area(3, 6, 78, 21);
        return 0;
    }
    open_write_screen();
    const std::string verdict = write_and_check(dev, first_reg, sent, n, vx, vy, ok_text);
    journal::record("tool", name, journal::label(verdict), detail);
    if (ok) *ok = verdict == ok_text;
    close_write_screen();
    return 1;
}

}  // namespace

std::string carry_problem(const char* tool, int write_len, int read_len) {
    for (const auto& [read, len] : {std::pair{false, write_len}, std::pair{true, read_len}}) {
        const int most = len > 0 ? i2c::transport().carries(read, len) : len;
        if (most < len)
            return "the adapter carries at most " + std::to_string(most) + " bytes a message; " + tool + " needs " +
                   std::to_string(len);
    }
    return {};
}

bool refused_for_length(const char* tool, int write_len, int read_len, const journal::Detail* detail) {
    const std::string why = carry_problem(tool, write_len, read_len);
    if (why.empty()) return false;
    journal::record("tool", tool, "bus fault: " + why, detail ? *detail : journal::Detail());
    const std::string text = " " + why + " ";
    message2(std::max(0, (80 - static_cast<int>(text.size())) / 2), 10, text.c_str());
    return true;
}

WriteCheck write_read_back(unsigned char dev, unsigned char first_reg, const uint8_t* sent, int n, uint8_t* back,
                           void (*before_block)(int first, const uint8_t* bytes)) {
    WriteCheck c;
    for (int k = 0; k < n / 16; ++k) {
        if (before_block) before_block(16 * k, sent + 16 * k);
        c.acked = block_write(dev, static_cast<unsigned char>(first_reg + 16 * k), sent + 16 * k) && c.acked;
        if (i2c::given_up()) break;
        delay(50);
    }
    if (i2c::given_up()) {
        for (int i = 0; i < n; ++i) back[i] = 0xFF;
        c.acked = false;
    } else {
        c.acked = memory_read_request(dev, first_reg) && c.acked;
        delay(100);
        c.acked = read_phase(back, n) && c.acked;
    }
    for (int i = 0; i < n; ++i)
        if (back[i] != sent[i]) ++c.errors;
    return c;
}

void edid_block_of(const SFD& r, uint8_t out[128]) {
    for (int i = 0; i < 128; ++i) out[i] = static_cast<uint8_t>(r.DDC_Data.DATA[i]);
}

int kt5_edid() {
    uint8_t sent[128];
    edid_block_of(FDATA, sent);
    // The unit's own serial number goes to the monitor; the model keeps its own. A
    // unit whose serial the block has no place for is not written at all: the
    // monitor would leave the line with no trace of it.
    const std::string unit = journal::units() ? journal::unit() : std::string();
    if (!unit.empty() && !put_serial(sent, unit)) {
        journal::record("tool", "WRITE EDID", "no place for the serial",
                        journal::Detail().add("serial", unit).add("reason", kNoPlaceForSerial));
        message2(20, 10, " No place in this EDID for a serial that is not a number ");
        return 0;
    }
    bool ok = false;
    const int r = write_tool("WRITE EDID", kEdidDevice, kEdidFirstRegister, sent, 128, 62, 20, "EDID Write OK !!",
                             edid_identity(sent, unit), &ok);
    // A unit is done once its EDID is in: the next operation asks for the next one.
    if (ok && journal::units()) journal::set_unit("");
    return r;
}

int kt5_2ab() {
    uint8_t sent[16];
    // Column by column: rows 0 to 7 of the vendor part, then of the model part.
    for (int m = 0; m < 16; ++m) sent[m] = FDATA.MANUFAC_Data[m % 8][m / 8];
    return write_tool("KT5 2AB", 0xAC, 0xF0, sent, 16, 26, 15, "Manufacture ID Write OK !!", journal::Detail());
}

int kt5_eeprom1() { return eeprom_dump("READ EEP 1", 0xA8, 0xAA); }

int kt5_eeprom2() { return eeprom_dump("Read EEP 2", 0xAC, 0xAE); }

int kt5_ramdata() {
    if (refused_for_length("READ RAM", kRequestFrame, 128)) return 0;
    if (!wait_monitor()) {
        clear_area(2, 6, 78, 23);
        return 0;
    }
    open_dump_screen();
    const unsigned char params[2] = {0x00, 0x7F};
    uint8_t data[128];
    bool acked = true;
    for (int q = 0; q < 2; ++q) {
        acked = ram_read_request(params[q]) && acked;
        delay(100);
        acked = read_phase(data, 128) && acked;
        for (int m = 0; m < 128; ++m) {
            const int i = 128 * q + m;
            const int row = 7 + i / 16;
            if (i % 16 == 0) {
                cursor_to(4, row);
                stdout_printf("%03X:", i);
            }
            put_hex2(8 + 3 * (i % 16), row, 0x1F, data[m]);
        }
        if (i2c::given_up()) break;
    }
    if (!acked && !i2c::given_up()) transmission_error();
    close_dump_screen();
    return 1;
}
