// The monitor's identity read from its EDID block, for the journal.
#include "eeprom/edid_identity.h"

#include <cstdio>
#include <string>

journal::Detail edid_identity(const uint8_t edid[128], std::string_view unit) {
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
    d.add("vendor", vendor).add("product", product);
    if (unit.empty())
        d.add("serial", static_cast<long long>(serial));
    else
        d.add("serial", unit);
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

std::string serial_problem(std::string_view serial) {
    if (serial.empty()) return "Scan the unit's serial number";
    if (serial.size() > 32) return "Refused: more than 32 characters";
    for (const char c : serial)
        if (!(c == '-' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            return "Refused: letters, digits, - only";
    return {};
}

bool valid_serial(std::string_view serial) { return serial_problem(serial).empty(); }

namespace {

// The serial number as a 32-bit number, when it is a decimal one that fits.
bool serial_number(std::string_view serial, unsigned long long* number) {
    *number = 0;
    if (serial.empty() || serial.size() > 10) return false;
    for (const char c : serial) {
        if (c < '0' || c > '9') return false;
        *number = *number * 10 + static_cast<unsigned>(c - '0');
    }
    return *number <= 0xFFFFFFFFull;
}

}  // namespace

bool numeric_serial(std::string_view serial) {
    unsigned long long n;
    return serial_number(serial, &n);
}

bool put_serial(uint8_t edid[128], std::string_view serial) {
    unsigned long long number = 0;
    bool put = serial_number(serial, &number);
    if (!put) number = 0;
    // Not a number: 0, the EDID's "no serial number here", rather than the model's own
    // number, which every unit would then share; the text goes to the descriptor.
    uint8_t bytes[4];
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(number >> (8 * i));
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
    for (int i = 0; i < 4; ++i) edid[12 + i] = bytes[i];
    unsigned sum = 0;
    for (int i = 0; i < 127; ++i) sum += edid[i];
    edid[127] = static_cast<uint8_t>((256 - sum % 256) % 256);
    return true;
}
