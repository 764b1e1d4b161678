// The bus backend chosen on the command line, opened, recorded and ended.
#include "cli/backend.h"

#include <cstdint>
#include <cstdio>
#include <sys/stat.h>

#include "bus/i2c_dev_file.h"
#include "bus/ppdev_port.h"
#include "bus/recording_i2c_dev_file.h"
#include "bus/recording_port.h"
#include "cli/startup.h"
#include "link/kernel_transport.h"
#include "link/port_lines.h"
#include "model/demo_model.h"
#include "model/sfd.h"
#include "process/clock.h"
#include "process/exit.h"
#include "sim/sim.h"

namespace cli {

namespace {

// A simulated monitor that holds the demo model: its EDID in the last half of EEPROM
// block 0xAE and in the 24C21, its manufacture ID at the end of block 0xAC, and its
// chip registers at their defaults.
void seed_sim(sim::SimMonitor& m) {
    const SFD demo = make_demo_model();
    for (int i = 0; i < 128; ++i) {
        const auto b = static_cast<uint8_t>(demo.DDC_Data.DATA[i]);
        m.set_eeprom(0xAE, static_cast<uint8_t>(0x80 + i), b);
        m.set_ddc(static_cast<uint8_t>(i), b);
    }
    for (int col = 0; col < 2; ++col)
        for (int row = 0; row < 8; ++row)
            m.set_eeprom(0xAC, static_cast<uint8_t>(0xF0 + 8 * col + row), demo.MANUFAC_Data[row][col]);
    for (int k = 0; k < 22; ++k) {
        m.set_chip(0x8C, demo.QXSYNC_Data[0][k], demo.QXSYNC_Data[2][k]);
        m.set_chip(0x88, demo.Video_Data[0][k], demo.Video_Data[2][k]);
    }
}

}  // namespace

std::string backend_conflict(const BackendSettings& s) {
    if (!s.sim && !s.sim_state.empty()) return "--sim-state needs --sim";
    if (!s.sim && !s.faults.empty()) return "--sim-fault needs --sim";
    if (!s.sim && s.sim_eeprom_cycle_ms != 0) return "--sim-eeprom-cycle needs --sim";
    if (s.sim && s.port_given) return "--port and --sim cannot be used together";
    if (!s.i2c.empty() && s.port_given) return "--i2c and --port cannot be used together";
    if (!s.i2c.empty() && s.sim) return "--i2c and --sim cannot be used together";
    if (!s.i2c.empty() && !s.vcd.empty())
        return "--vcd records line levels, which a kernel I2C adapter does not show: use --trace with --i2c";
    return {};
}

Backend::Backend(const BackendSettings& s) : s_(s) {}

Backend::~Backend() {
    if (!attached_) return;
    release_bus();
    bus::set_port(nullptr);
    i2c::set_transport(nullptr);
}

bool Backend::prepare(std::string* error) {
    if (!check_files(s_, error)) return false;
    if (!s_.sim) return true;
    simulated_ = std::make_unique<sim::SimMonitor>();
    seed_sim(*simulated_);
    // check_files has made sure that what stands there, if anything, is a regular file.
    struct stat st;
    if (!s_.sim_state.empty() && ::stat(s_.sim_state.c_str(), &st) == 0) {
        if (!platform::said(simulated_->load_state(s_.sim_state), error)) {
            // Said as the other state-file reasons are: naming the option.
            if (error) *error = "--sim-state: " + *error;
            return false;
        }
    }
    for (const std::string& kind : s_.faults) sim::parse_fault(kind, simulated_->faults);
    if (s_.sim_eeprom_cycle_ms != 0) simulated_->set_ddc_write_cycle_ms(static_cast<int>(s_.sim_eeprom_cycle_ms));
    return true;
}

bool Backend::attach(std::string* error) {
    if (!s_.i2c.empty()) {
        bus::I2cOpenResult r = bus::open_i2c_dev_file(s_.i2c);
        adapter_problem_ = r.problem;
        // Recorded even without a trace file, and without an adapter: the bus panel
        // shows the transfers, or the state.
        auto rec = std::make_unique<bus::RecordingI2cDevFile>(std::move(r.file), s_.i2c);
        if (!platform::said(rec->trace_to(s_.trace), error)) return false;
        i2c_recording_ = rec.get();
        recorder_ = &rec->recorder();
        auto kernel = std::make_unique<i2c::KernelTransport>(s_.i2c, std::move(rec), r.problem, r.open_problem);
        kernel->record_to(*i2c_recording_);
        transport_ = std::move(kernel);
    } else if (simulated_) {
        if (!platform::said(simulated_->trace_to(s_.trace), error) ||
            !platform::said(simulated_->vcd_to(s_.vcd), error))
            return false;
        recorder_ = &simulated_->recorder();
        bus::set_port(simulated_.get());
        transport_ = std::make_unique<i2c::BitBangTransport>("simulated monitor");
    } else {
        real_ = bus::open_ppdev(s_.port);
        adapter_problem_ = real_->problem();
        // Recorded even without a trace or VCD file: the bus panel shows what the
        // recorder decodes.
        auto rec = std::make_unique<bus::RecordingPort>(std::move(real_));
        if (!platform::said(rec->trace_to(s_.trace), error) || !platform::said(rec->vcd_to(s_.vcd), error))
            return false;
        port_recording_ = rec.get();
        recorder_ = &rec->recorder();
        real_ = std::move(rec);
        bus::set_port(real_.get());
        transport_ = std::make_unique<i2c::BitBangTransport>("parallel port " + s_.port);
    }
    i2c::set_transport(transport_.get());
    i2c::attach_port_lines();
    attached_ = true;
    platform::set_bus_unit_ns(s_.bus_unit_ns);
    return true;
}

std::string Backend::problem() const {
    if (!attached_) return {};
    if (s_.i2c.empty()) return bus::port().problem();
    std::string p = transport_->problem();
    const std::string rec = i2c_recording_ ? i2c_recording_->take_error() : std::string();
    if (!rec.empty()) p += (p.empty() ? "" : "; ") + rec;
    return p;
}

void Backend::release_bus() {
    if (!attached_ || released_) return;
    released_ = true;
    transport_->let_go();
}

bool Backend::finish(bool save_state) {
    release_bus();
    bool ok = true;
    if (simulated_ && save_state && !s_.sim_state.empty()) {
        std::string err;
        if (!platform::said(simulated_->save_state(s_.sim_state), &err)) {
            std::fprintf(stderr, "iicadj: %s\n", err.c_str());
            ok = false;
        }
    }
    // The recordings end here, so that their last writes are checked now: a trace
    // or VCD file that missed a write (a full disk, the file size limit) is a file
    // not written. Its reason is said with the port's problem below.
    if (attached_) {
        if (simulated_) {
            (void)simulated_->trace_to("");
            (void)simulated_->vcd_to("");
        } else if (port_recording_) {
            (void)port_recording_->trace_to("");
            (void)port_recording_->vcd_to("");
        } else if (i2c_recording_) {
            (void)i2c_recording_->trace_to("");
        }
        if (!recorder_->error().empty()) ok = false;
    }
    const std::string p = problem();
    if (!p.empty()) std::fprintf(stderr, "iicadj: %s\n", p.c_str());
    return ok;
}

std::string Backend::name() const {
    if (s_.sim) return "SIMULATED MONITOR (no real hardware)";
    return s_.i2c.empty() ? s_.port : s_.i2c + " (kernel I2C)";
}

std::string Backend::title() const { return "iicadj - " + name(); }

int run_bus_work(platform::CommandFrontend& watch, Backend& b, const std::function<int()>& work) {
    platform::Frontend& before = platform::frontend();
    platform::set_frontend(&watch);
    struct Restore {
        platform::Frontend& to;
        ~Restore() { platform::set_frontend(&to); }
    } restore{before};
    int code = 0;
    const char* why = nullptr;
    try {
        code = work();
        watch.check_signal();
    } catch (const platform::ProgramExit& e) {
        code = e.code;
        why = e.why;
    }
    b.release_bus();
    if (why) {
        std::fflush(stdout);
        std::fprintf(stderr, "iicadj: %s\n", why);
    }
    return code;
}

}  // namespace cli
