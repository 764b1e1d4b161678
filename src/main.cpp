// iicadj: the command line, the choice of port backend (the parallel-port device or
// the simulated monitor) and of the terminal front end, then the program itself.
#include <charconv>
#include <clocale>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "model/demo_model.h"
#include "model/sfd.h"
#include "platform/clock.h"
#include "platform/exit.h"
#include "platform/frontend.h"
#include "platform/port.h"
#include "platform/ppdev_port.h"
#include "platform/terminal.h"
#include "shell/program.h"
#include "sim/recording_port.h"
#include "sim/sim.h"

namespace {

constexpr const char* kVersion = "iicadj 1.0.0";

constexpr const char* kUsage =
    "Usage: iicadj [OPTION]...\n"
    "Align CRT monitors on the production line: picture values go over an I2C bus\n"
    "on the parallel port to the monitor under test. Run it in the directory that\n"
    "holds the model files (NAME.SFD) and the work file MNT.WRK.\n"
    "\n"
    "  --port DEVICE      the parallel-port device (default /dev/parport0)\n"
    "  --sim              use the simulated monitor instead of a port (no real hardware)\n"
    "  --sim-state FILE   load the simulated monitor's memories from FILE if it exists,\n"
    "                     and write them back there when the program ends\n"
    "  --sim-fault KIND   switch on a fault of the simulated monitor; KIND is absent,\n"
    "                     nack:N, stuck-sda, stretch, slow or no-2421 (repeatable)\n"
    "  --trace FILE       write every bus transfer to FILE, one line each\n"
    "  --vcd FILE         write the bus line levels to FILE (VCD, for waveform viewers)\n"
    "  --bus-unit-ns N    length of the bus timing unit in nanoseconds (default 1000)\n"
    "  --help             show this help and end\n"
    "  --version          show the version and end\n"
    "\n"
    "Exit codes: 1 after QUIT or when the terminal is not an 80 x 25 text screen,\n"
    "0 when a screen cannot get memory, 2 bad command line, 3 internal error,\n"
    "128 + N ended by signal N.\n";

struct Options {
    std::string port = "/dev/parport0";
    bool port_given = false;
    bool sim = false;
    std::string sim_state;
    std::vector<std::string> faults;
    std::string trace;
    std::string vcd;
    long long bus_unit_ns = 1000;
};

struct UsageError {
    std::string what;
};

bool parse_number(const std::string& s, long long lo, long long hi, long long* out) {
    long long v = 0;
    const char* end = s.data() + s.size();
    const auto r = std::from_chars(s.data(), end, v);
    if (s.empty() || r.ec != std::errc() || r.ptr != end || v < lo || v > hi) return false;
    *out = v;
    return true;
}

Options parse_command_line(int argc, char** argv, bool* done, int* done_code) {
    Options o;
    *done = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        bool has_value = false;
        if (arg.rfind("--", 0) == 0) {
            const size_t eq = arg.find('=');
            if (eq != std::string::npos) {
                value = arg.substr(eq + 1);
                arg.resize(eq);
                has_value = true;
            }
        }
        auto take = [&]() -> std::string {
            if (has_value) return value;
            if (i + 1 >= argc) throw UsageError{arg + " needs a value"};
            return argv[++i];
        };
        auto no_value = [&] {
            if (has_value) throw UsageError{arg + " takes no value"};
        };
        if (arg == "--help") {
            no_value();
            std::fputs(kUsage, stdout);
            *done = true;
            *done_code = 0;
            return o;
        } else if (arg == "--version") {
            no_value();
            std::printf("%s\n", kVersion);
            *done = true;
            *done_code = 0;
            return o;
        } else if (arg == "--port") {
            o.port = take();
            o.port_given = true;
            if (o.port.empty()) throw UsageError{"--port needs a device"};
        } else if (arg == "--sim") {
            no_value();
            o.sim = true;
        } else if (arg == "--sim-state") {
            o.sim_state = take();
            if (o.sim_state.empty()) throw UsageError{"--sim-state needs a file name"};
        } else if (arg == "--sim-fault") {
            const std::string kind = take();
            sim::Faults probe;
            if (!sim::parse_fault(kind, probe)) throw UsageError{"unknown fault \"" + kind + "\""};
            o.faults.push_back(kind);
        } else if (arg == "--trace") {
            o.trace = take();
            if (o.trace.empty()) throw UsageError{"--trace needs a file name"};
        } else if (arg == "--vcd") {
            o.vcd = take();
            if (o.vcd.empty()) throw UsageError{"--vcd needs a file name"};
        } else if (arg == "--bus-unit-ns") {
            const std::string v = take();
            if (!parse_number(v, 1, 1000000000LL, &o.bus_unit_ns))
                throw UsageError{"--bus-unit-ns needs a whole number of nanoseconds from 1 to 1000000000"};
        } else {
            throw UsageError{"unknown option \"" + std::string(argv[i]) + "\""};
        }
    }
    if (!o.sim && !o.sim_state.empty()) throw UsageError{"--sim-state needs --sim"};
    if (!o.sim && !o.faults.empty()) throw UsageError{"--sim-fault needs --sim"};
    if (o.sim && o.port_given) throw UsageError{"--port and --sim cannot be used together"};
    return o;
}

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

int main(int argc, char** argv) {
    // The wide-character terminal library shows Unicode only in the user's locale.
    // Numbers stay in the C form: the screens print values with a decimal point and
    // read them back from the screen.
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");

    Options opt;
    try {
        bool done = false;
        int done_code = 0;
        opt = parse_command_line(argc, argv, &done, &done_code);
        if (done) return done_code;
    } catch (const UsageError& e) {
        std::fprintf(stderr, "iicadj: %s\n%s", e.what.c_str(), kUsage);
        return 2;
    }

    // The simulated monitor and its state file come first: a state file that cannot be
    // read is a bad argument, said before anything else happens.
    std::unique_ptr<sim::SimMonitor> simulated;
    if (opt.sim) {
        simulated = std::make_unique<sim::SimMonitor>();
        seed_sim(*simulated);
        if (!opt.sim_state.empty() && std::filesystem::exists(opt.sim_state)) {
            std::string err;
            if (!simulated->load_state(opt.sim_state, &err)) {
                std::fprintf(stderr, "iicadj: %s\n", err.c_str());
                return 2;
            }
        }
        for (const std::string& kind : opt.faults) sim::parse_fault(kind, simulated->faults);
    }

    platform::TerminalFrontend fe(opt.sim ? "iicadj - SIMULATED MONITOR (no real hardware)"
                                          : "iicadj - " + opt.port);
    platform::RealClock clock;
    platform::set_frontend(&fe);
    platform::set_clock(&clock);
    // Asked before the terminal is touched: on a screen that cannot show the program
    // it ends at its display check, and then this says why. Nothing else runs then:
    // no port is opened, no trace begun and no state file written.
    const std::string video_problem = fe.video_mode() == 1 ? fe.video_problem() : std::string();
    const bool display_ok = fe.video_mode() != 1;

    // The port backend.
    std::unique_ptr<platform::Port> real;
    try {
        if (!display_ok) {
            // program_main ends at its display check.
        } else if (simulated) {
            if (!opt.trace.empty()) simulated->trace_to(opt.trace);
            if (!opt.vcd.empty()) simulated->vcd_to(opt.vcd);
            platform::set_port(simulated.get());
        } else {
            real = platform::open_ppdev(opt.port);
            if (!opt.trace.empty() || !opt.vcd.empty()) {
                auto rec = std::make_unique<sim::RecordingPort>(std::move(real));
                if (!opt.trace.empty()) rec->trace_to(opt.trace);
                if (!opt.vcd.empty()) rec->vcd_to(opt.vcd);
                real = std::move(rec);
            }
            platform::set_port(real.get());
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "iicadj: %s\n", e.what());
        return 3;
    }
    platform::set_bus_unit_ns(opt.bus_unit_ns);
    platform::Port& port = platform::port();


    int code = 3;
    try {
        program_main();
    } catch (const platform::ProgramExit& e) {
        code = e.code;
    } catch (const std::exception& e) {
        fe.shutdown();
        std::fflush(stdout);
        std::fprintf(stderr, "iicadj: internal error: %s\n", e.what());
        code = 3;
    } catch (...) {
        fe.shutdown();
        std::fflush(stdout);
        std::fprintf(stderr, "iicadj: internal error\n");
        code = 3;
    }
    fe.shutdown();
    std::fflush(stdout);
    if (!video_problem.empty()) std::fprintf(stderr, "%s\n", video_problem.c_str());

    if (simulated && display_ok && !opt.sim_state.empty()) {
        std::string err;
        if (!simulated->save_state(opt.sim_state, &err))
            std::fprintf(stderr, "iicadj: %s\n", err.c_str());
    }
    const std::string problem = port.problem();
    if (!problem.empty()) std::fprintf(stderr, "iicadj: %s\n", problem.c_str());

    platform::set_frontend(nullptr);
    platform::set_clock(nullptr);
    platform::set_port(nullptr);
    return code;
}
