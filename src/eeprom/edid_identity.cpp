// The monitor's identity read from its EDID block, for the journal.
#include "eeprom/edid_identity.h"

#include <cstdio>
#include <string>

journal::Detail edid_identity(const uint8_t edid[128]) {
    // Bytes 8 and 9: three letters of five bits each, 1 = 'A', big-endian.
    const unsigned id = static_cast<unsigned>(edid[8]) << 8 | edid[9];
    char vendor[4];
    for (int i = 0; i < 3; ++i) {
        const unsigned letter = (id >> (10 - 5 * i)) & 0x1F;
        vendor[i] = letter >= 1 && letter <= 26 ? static_cast<char>('A' + letter - 1) : '?';
    }
    vendor[3] = '\0';
    // Bytes 10 and 11: the product code, bytes 12 to 15 the serial number, both
    // little-endian; byte 16 the week, byte 17 the year less 1990.
    char product[8];
    std::snprintf(product, sizeof product, "0x%04X", static_cast<unsigned>(edid[11]) << 8 | edid[10]);
    const unsigned long serial = static_cast<unsigned long>(edid[12]) | static_cast<unsigned long>(edid[13]) << 8 |
                                 static_cast<unsigned long>(edid[14]) << 16 |
                                 static_cast<unsigned long>(edid[15]) << 24;
    journal::Detail d;
    d.add("vendor", vendor).add("product", product).add("serial", static_cast<long long>(serial));
    // The serial number descriptor's text, where the block has one.
    for (int at = 54; at < 126; at += 18) {
        const uint8_t* desc = edid + at;
        if (desc[0] != 0 || desc[1] != 0 || desc[2] != 0 || desc[3] != 0xFF) continue;
        std::string text;
        for (int i = 5; i < 18 && desc[i] != 0x0A; ++i) text += static_cast<char>(desc[i]);
        while (!text.empty() && text.back() == ' ') text.pop_back();
        d.add("serial_text", text);
        break;
    }
    return d.add("week", edid[16]).add("year", 1990 + edid[17]);
}

bool valid_serial(std::string_view serial) {
    if (serial.empty() || serial.size() > 32) return false;
    for (const char c : serial)
        if (!(c == '-' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    return true;
}

bool put_serial(uint8_t edid[128], std::string_view serial) {
    bool put = false;
    unsigned long long number = 0;
    bool decimal = !serial.empty() && serial.size() <= 10;
    for (const char c : serial) {
        if (c < '0' || c > '9') decimal = false;
        if (decimal) number = number * 10 + static_cast<unsigned>(c - '0');
    }
    if (decimal && number <= 0xFFFFFFFFull) {
        for (int i = 0; i < 4; ++i) edid[12 + i] = static_cast<uint8_t>(number >> (8 * i));
        put = true;
    }
    // The four 18-byte descriptors from byte 54; a display descriptor begins 00 00 00
    // and has its tag in byte 3, its text in bytes 5 to 17.
    for (int d = 54; d < 126; d += 18) {
        uint8_t* desc = edid + d;
        if (desc[0] != 0 || desc[1] != 0 || desc[2] != 0 || desc[3] != 0xFF) continue;
        const size_t n = serial.size() < 13 ? serial.size() : 13;
        for (size_t i = 0; i < 13; ++i) desc[5 + i] = i < n ? static_cast<uint8_t>(serial[i]) : i == n ? 0x0A : 0x20;
        put = true;
    }
    if (!put) return false;
    unsigned sum = 0;
    for (int i = 0; i < 127; ++i) sum += edid[i];
    edid[127] = static_cast<uint8_t>((256 - sum % 256) % 256);
    return true;
}
