// Fuzz target: the simulated monitor driven by random line levels, as a master that
// follows no rule would drive it: each input byte is a port access (bit 7 set: a
// status read; else a data write of its two line bits), with a pause of its low bits
// in bus units before it. The first byte picks the faults. The decoder, the devices
// and the recorder must take anything without a crash.
#include <cstddef>
#include <cstdint>

#include "bus/port.h"
#include "process/clock.h"
#include "sim/sim.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::fresh_start();
    if (size == 0) return 0;
    sim::SimMonitor m;
    m.faults.stretch = data[0] & 1;
    m.faults.slow = data[0] & 2;
    m.faults.no_2421 = data[0] & 4;
    m.faults.nack_byte = (data[0] & 8) ? (data[0] >> 4) : -1;
    (void)m.trace_to("/dev/null");
    (void)m.vcd_to("/dev/null");
    for (size_t i = 1; i < size; ++i) {
        platform::clock().sleep_ns(1000 * (data[i] & 0x0C));
        if (data[i] & 0x80)
            m.read_status();
        else
            m.write_data(data[i] & 0x03);
    }
    return 0;
}
