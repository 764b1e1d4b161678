// Timing of a recorded bus: the line levels of a VCD file as the recorder writes it,
// cut into I2C phases (SCL high, SCL low, clock period, data set-up, start hold,
// repeated-start set-up, stop set-up, bus free) and into bytes, each with its length.
// The benchmark of the bus and the tests of the master's timing read the program's
// own recordings with it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "process/outcome.h"

namespace bus {

enum class Phase { scl_high, scl_low, scl_period, data_setup, start_hold, restart_setup, stop_setup, bus_free };
constexpr int kPhaseKinds = 8;

const char* phase_name(Phase p);
// The I2C standard-mode minimum of the phase.
int64_t phase_floor_ns(Phase p);

// Levels after each change, with the time of the change.
struct LineLevels {
    int64_t t_ns = 0;
    bool scl = true;
    bool sda = true;
};

struct PhaseLength {
    Phase phase;
    int64_t t_ns;    // when it ended
    int64_t len_ns;
};

// A byte on the wire, from the SCL fall that ended the one before it (or the start's
// own SCL fall) to the SCL fall that ends its ninth clock.
struct ByteLength {
    bool read = false;   // a byte of a read transfer after its address byte
    bool address = false;
    int64_t t_ns = 0;    // when it ended
    int64_t len_ns = 0;
};

struct BusTiming {
    std::vector<PhaseLength> phases;
    std::vector<ByteLength> bytes;
};

// The level changes of a VCD file from the recorder (SCL is "!", SDA is '"').
// The reason instead when the file cannot be read or is not such a file.
platform::Outcome<std::vector<LineLevels>> read_vcd(const std::string& path);

BusTiming measure_bus(const std::vector<LineLevels>& levels);

}  // namespace bus
