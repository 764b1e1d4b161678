// The monitor's identity read from its EDID block, for the journal.
#include "eeprom/edid_identity.h"

#include <cstdio>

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
    return journal::Detail()
        .add("vendor", vendor)
        .add("product", product)
        .add("serial", static_cast<long long>(serial))
        .add("week", edid[16])
        .add("year", 1990 + edid[17]);
}
