#include "support.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>

#include "bus/port.h"
#include "link/transport.h"
#include "link/port_lines.h"
#include "process/clock.h"
#include "process/frontend.h"
#include "terminal/headless.h"
#include "process/reset.h"
#include "sim/sim.h"

namespace fuzz {

namespace {

platform::HeadlessFrontend* g_fe = nullptr;
platform::VirtualClock* g_clock = nullptr;
std::unique_ptr<sim::SimMonitor> g_sim;

void enter_scratch_dir() {
    char tmpl[] = "/tmp/iicadj-fuzz-XXXXXX";
    if (mkdtemp(tmpl) == nullptr || chdir(tmpl) != 0) {
        std::perror("iicadj fuzz: scratch directory");
        std::abort();
    }
}

}  // namespace

void fresh_start() {
    if (g_fe == nullptr) enter_scratch_dir();
    bus::set_port(nullptr);
    i2c::set_transport(nullptr);
    g_sim.reset();
    delete g_fe;
    delete g_clock;
    g_fe = new platform::HeadlessFrontend;
    g_clock = new platform::VirtualClock;
    platform::set_frontend(g_fe);
    platform::set_clock(g_clock);
    platform::set_bus_unit_ns(1000);
    platform::reset_all_state();
    g_sim = std::make_unique<sim::SimMonitor>();
    bus::set_port(g_sim.get());
    port_chk();
}

void put_file(const char* name, const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(name, "wb");
    if (f == nullptr) std::abort();
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
}

platform::HeadlessFrontend& frontend() { return *g_fe; }

}  // namespace fuzz
