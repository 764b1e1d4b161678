// The check of the port's two lines (as the kernel's bit-banging algorithm tests a
// bus it is given): each line released and each pulled low alone, read back on the
// status register, and what the readings say. `iicadj scan` runs it before it offers
// the addresses a transfer.
#pragma once
#include <string>
#include <vector>

namespace i2c {

// The two lines, each released and each pulled low alone, as the status register
// shows them.
struct LineReadings {
    bool scl_released_high, sda_released_high;
    bool scl_pulled_low, sda_stays_high_for_scl;
    bool sda_pulled_low, scl_stays_high_for_sda;
    // SCL stayed low past the clock's limit after it was released: a slave holds
    // the clock, and the readings after it say nothing of the wiring.
    bool scl_held = false;
};

// The readings, taken on the program's port lines (a start and a stop on the way).
LineReadings read_lines();

// What the readings say, as far as two lines can tell; empty when both lines work.
std::vector<std::string> line_faults(const LineReadings& r);

}  // namespace i2c
