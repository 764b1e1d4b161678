// The simulated monitor's memories and kept values as a small JSON file.
#pragma once
#include <cstddef>
#include <string>

#include "process/outcome.h"
#include "sim/devices.h"

namespace sim {

// A state file is a few kilobytes; a larger one is refused before it is read.
constexpr size_t kStateFileMax = 1024 * 1024;

// The memories the whole file holds (a regular file of at most kStateFileMax
// bytes), or why it cannot be read.
platform::Outcome<MonitorMemory> read_state_file(const std::string& path);

// Writes atomically: a temporary file in the same directory, every write checked,
// flushed to disk, then renamed over the old file. The reason when it failed.
platform::Outcome<> write_state_file(const std::string& path, const MonitorMemory& mem);

// The file's text, and its reading from text (for the tests of the format).
std::string state_to_json(const MonitorMemory& mem);
platform::Outcome<MonitorMemory> state_from_json(const std::string& text);

}  // namespace sim
