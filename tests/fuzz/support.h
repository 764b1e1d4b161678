// What every fuzz target shares: the program as it starts, headless on the virtual
// clock, with the simulated monitor on the port, in a scratch directory of its own.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {
class HeadlessFrontend;
}

namespace fuzz {

// Once per process: a scratch directory becomes the current one. Then, each time,
// every global back to its program-start value, the headless front end with an empty
// key script, the virtual clock and a fresh simulated monitor on the port.
void fresh_start();

// The headless front end of this run: its key script drives the screens.
platform::HeadlessFrontend& frontend();

// Writes the bytes to the file name in the scratch directory (replacing it).
void put_file(const char* name, const uint8_t* data, size_t size);

}  // namespace fuzz
