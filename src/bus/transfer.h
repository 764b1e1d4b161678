// What crossed the bus, in the one form that the line decoder, the recorder, the
// simulated monitor and the bus panel share.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace bus {

// One I2C transfer as the decoder saw it: from a start (or repeated start) to the
// next start or the stop.
struct Transfer {
    int64_t start_ns = 0;
    int64_t end_ns = 0;
    bool repeated_start = false;
    uint8_t address = 0;             // the first byte, read/write bit included
    bool address_acked = false;
    std::vector<uint8_t> bytes;      // bytes after the address (written or read)
    std::vector<bool> acked;         // per byte: acknowledged by the receiver
    bool stopped = false;            // ended with a stop condition (not a repeated start)
    std::string note;                // what the device made of it, where that needs saying
    bool check = false;              // a look of the link's own at the bus, not a device's word
};

// What the link last learnt of the bus: one vocabulary for the link, the bus panel
// and the screens.
enum class LinkState {
    kReady,          // the monitor answered its last transfer (the panel: the latest)
    kNoAdapter,      // the bus cannot be used at all
    kBusFault,       // the last transaction found the bus unusable
    kNotAnswering,   // the device last addressed left its address (or a byte written)
                     // unacknowledged; the link says it of the monitor's address
};

}  // namespace bus
