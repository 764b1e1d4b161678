// What identifies a monitor in its EDID block, for the station journal: the
// manufacturer's three letters, the product code, the serial number and the week
// and year of manufacture.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "journal/event.h"

// unit: the serial number of the unit the block was written for, recorded as the
// serial (empty: the number in bytes 12 to 15).
journal::Detail edid_identity(const uint8_t edid[128], std::string_view unit = {});

// A unit's serial number (letters, digits and '-', 1 to 32 characters) into an EDID
// block: bytes 12 to 15, little-endian, when it is a decimal number that fits in 32
// bits, else 0 there (no number: every unit would carry the model's); the text of the monitor serial number descriptor (tag 0xFF), its first 13
// characters ended by a line feed and padded with blanks, when the block has one;
// then the check byte. False (the block unchanged) when neither place takes it.
bool put_serial(uint8_t edid[128], std::string_view serial);
// Why put_serial refused a serial number.
inline constexpr const char* kNoPlaceForSerial =
    "the EDID has no place for it (not a decimal number of 32 bits, and no serial number descriptor)";
// Letters, digits and '-', 1 to 32 characters.
bool valid_serial(std::string_view serial);
// What is wrong with a serial number, in a few words for the prompt; empty when it is
// valid.
std::string serial_problem(std::string_view serial);
// Whether put_serial puts the serial number into bytes 12 to 15: a decimal number that
// fits in 32 bits.
bool numeric_serial(std::string_view serial);
