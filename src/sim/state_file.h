// The simulated monitor's memories and kept values as a small JSON file.
#pragma once
#include <string>

#include "sim/devices.h"

namespace sim {

// Reads the whole file into mem; on any problem leaves mem as it was, says why in
// *error and returns false.
bool read_state_file(const std::string& path, MonitorMemory& mem, std::string* error);

// Writes atomically: a temporary file in the same directory, every write checked,
// flushed to disk, then renamed over the old file.
bool write_state_file(const std::string& path, const MonitorMemory& mem, std::string* error);

// The file's text, and its reading from text (for the tests of the format).
std::string state_to_json(const MonitorMemory& mem);
bool state_from_json(const std::string& text, MonitorMemory& mem, std::string* error);

}  // namespace sim
