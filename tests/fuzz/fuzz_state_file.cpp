// Fuzz target: the simulated monitor's state file of any bytes, read as at start-up.
// A file that is not a state file is refused with a reason and loads nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "support.h"
#include "sim/sim.h"
#include "sim/state_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::fresh_start();
    fuzz::put_file("state.json", data, size);
    sim::SimMonitor m;
    m.set_ddc(0, 0x5A);
    std::string why;
    if (!platform::said(m.load_state("state.json"), &why)) {
        // Refused: a reason, and nothing loaded.
        if (why.empty() || m.ddc(0) != 0x5A) std::abort();
        return 0;
    }
    // Taken: what is written back reads back the same.
    if (!platform::said(m.save_state("again.json"), &why)) std::abort();
    sim::SimMonitor n;
    if (!platform::said(n.load_state("again.json"), &why)) std::abort();
    for (int i = 0; i < 128; ++i)
        if (m.ddc(static_cast<uint8_t>(i)) != n.ddc(static_cast<uint8_t>(i))) std::abort();
    return 0;
}
