// What a write frame to the monitor (6E 50 len 03 payload check) means, and whether
// it is well formed. Shared by the simulated microcontroller and the bus traces.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace sim {

struct FrameInfo {
    bool valid = false;
    std::string meaning;   // "set value 0xE2 = 0x00", "device write 0x8C[0x01] = 0x20", ...
    std::string problem;   // why it is not valid, empty when it is
    uint8_t expected_check = 0;
};

// bytes: every byte of the transfer, the address 0x6E first.
FrameInfo describe_frame(const std::vector<uint8_t>& bytes);

// A short name for a set-value code ("adjust exit"), empty when it has none.
std::string code_name(uint8_t code, uint8_t value);

}  // namespace sim
