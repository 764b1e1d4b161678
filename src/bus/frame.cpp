// The meaning of a write frame to the monitor, its check byte and the names of
// the set-value codes.
#include "bus/frame.h"

#include <cstdio>

namespace bus {

namespace {
std::string hex(unsigned v) {
    char b[8];
    std::snprintf(b, sizeof b, "0x%02X", v & 0xFF);
    return b;
}
}  // namespace

std::string code_name(uint8_t code, uint8_t value) {
    switch (code) {
    case 0x00: return "degauss";
    case 0x04: return "full scan off";
    case 0x38: return value == 0x5D ? "adjust mode code" : "";
    case 0x66: return value ? "TV mode on" : "TV mode off";
    case 0xE0: return "adjust start";
    case 0xE1: return "full scan on";
    case 0xE2: return "adjust exit";
    case 0xE3: return value ? "mode info on" : "mode info off";
    case 0xE4: return value == 1 ? "erase user modes" : value == 0 ? "erase whole EEPROM" : "";
    case 0xEA: return "save geometry";
    case 0xEB: return "save colour";
    case 0xEC: return "save values";
    default: return "";
    }
}

FrameInfo describe_frame(const std::vector<uint8_t>& b) {
    FrameInfo info;
    if (b.size() < 5) {
        info.problem = "too short";
        return info;
    }
    const size_t n = b.size() - 4;  // bytes from the opcode up to the check byte
    uint8_t x = 0;
    for (size_t i = 0; i + 1 < b.size(); ++i) x = static_cast<uint8_t>(x ^ b[i]);
    info.expected_check = x;
    info.check_right = b.back() == x;

    const size_t pn = n - 1;  // payload bytes after the opcode
    const uint8_t* p = b.data() + 4;
    if (pn >= 1) {
        const uint8_t code = p[0];
        info.code = code;
        info.data = pn - 1;
        if (code == 0xE8 && pn >= 3) {
            info.device = p[1];
            info.reg = p[2];
            info.data = pn - 3;
            if (info.data == 1) {
                info.kind = FrameInfo::Kind::kDeviceWrite;
                info.value = p[3];
                info.meaning = "device write " + hex(p[1]) + "[" + hex(p[2]) + "] = " + hex(p[3]);
            } else {
                info.kind = FrameInfo::Kind::kBlockWrite;
                info.meaning = "device write " + hex(p[1]) + "[" + hex(p[2]) + "] " +
                               std::to_string(info.data) + " bytes";
            }
        } else if (code == 0xE7 && pn == 3) {
            info.kind = FrameInfo::Kind::kMemoryRead;
            info.device = p[1];
            info.reg = p[2];
            info.meaning = "memory read request " + hex(p[1]) + "[" + hex(p[2]) + "]";
        } else if (code == 0xE6 && pn == 3) {
            info.kind = FrameInfo::Kind::kRamRead;
            info.device = p[1];
            info.meaning = "RAM read request " + hex(p[1]);
        } else if (pn == 3) {
            info.kind = FrameInfo::Kind::kSet;
            info.value = p[2];
            info.meaning = "set value " + hex(code) + " = " + hex(p[2]);
        } else {
            info.kind = FrameInfo::Kind::kOther;
            info.meaning = "command " + hex(code) + " with " + std::to_string(pn - 1) + " bytes";
        }
    }

    if (b[1] != 0x50)
        info.problem = "source " + hex(b[1]) + ", not 0x50";
    else if (b[2] != 0x80 + n)
        info.problem = "length byte " + hex(b[2]) + ", " + std::to_string(n) + " bytes follow it";
    else if (b[3] != 0x03)
        info.problem = "opcode " + hex(b[3]) + ", not 0x03";
    else if (b.back() != x)
        info.problem = "check byte " + hex(b.back()) + " wrong, " + hex(x) + " expected";
    info.valid = info.problem.empty();
    return info;
}

}  // namespace bus
