// What identifies a monitor in its EDID block, for the station journal: the
// manufacturer's three letters, the product code, the serial number and the week
// and year of manufacture.
#pragma once
#include <cstdint>
#include <string_view>

#include "journal/event.h"

journal::Detail edid_identity(const uint8_t edid[128]);

// A unit's serial number (letters, digits and '-', 1 to 32 characters) into an EDID
// block: bytes 12 to 15, little-endian, when it is a decimal number that fits in 32
// bits; the text of the monitor serial number descriptor (tag 0xFF), its first 13
// characters ended by a line feed and padded with blanks, when the block has one;
// then the check byte. False (the block unchanged) when neither place takes it.
bool put_serial(uint8_t edid[128], std::string_view serial);
// Letters, digits and '-', 1 to 32 characters.
bool valid_serial(std::string_view serial);
