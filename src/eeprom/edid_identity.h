// What identifies a monitor in its EDID block, for the station journal: the
// manufacturer's three letters, the product code, the serial number and the week
// and year of manufacture.
#pragma once
#include <cstdint>

#include "journal/event.h"

journal::Detail edid_identity(const uint8_t edid[128]);
