// What a write frame to the monitor (6E 50 len 03 payload check) means, and whether
// it is well formed. Shared by the simulated microcontroller and the bus traces.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace bus {

struct FrameInfo {
    // The kind of frame by its payload (the bytes after the opcode, before the check).
    enum class Kind {
        kShort,          // nothing after the opcode
        kSet,            // code 00 value
        kDeviceWrite,    // E8 device register value
        kBlockWrite,     // E8 device register and more (or fewer) data bytes
        kMemoryRead,     // E7 device register
        kRamRead,        // E6 parameter 00
        kOther,
    };
    Kind kind = Kind::kShort;
    uint8_t code = 0;      // the first payload byte
    uint8_t device = 0;    // device writes and memory reads; the parameter of a RAM read
    uint8_t reg = 0;       // first register
    uint8_t value = 0;     // the value of a set or single device write
    size_t data = 0;       // data bytes of a block write; payload bytes after the code otherwise
    bool valid = false;
    std::string meaning;   // "set value 0xE2 = 0x00", "device write 0x8C[0x01] = 0x20", ...
    std::string problem;   // why it is not valid, empty when it is
    uint8_t expected_check = 0;  // XOR of every byte before the check byte
    bool check_right = false;    // the last byte is that XOR
};

// bytes: every byte of the transfer, the address 0x6E first.
FrameInfo describe_frame(const std::vector<uint8_t>& bytes);

// A short name for a set-value code ("adjust exit"), empty when it has none.
std::string code_name(uint8_t code, uint8_t value);

}  // namespace bus
