// Absent-monitor benchmark: while the program waits for a monitor that does not
// answer, it probes every 55 ms, and the bus phases of each probe are waited out on
// the processor. Everything else the program does meanwhile (decoding and recording
// the lines, the trace, the bus panel, painting) should cost little beside that.
//
// Runs iicadj --sim --sim-fault absent on a pseudo-terminal (80 x 25, then 132 x 25
// with the bus panel) in a scratch directory with the demo model, opens FOS. ADJ so
// that the program waits for the monitor, and over a few seconds takes the program's
// processor time and the number of probes it made (the lines of its bus trace). The
// busy wait of one probe is measured here on the same simulated monitor with a clock
// that counts what the bus master spins.
//
//   bench_absent_monitor [PATH-TO-IICADJ]     (default: iicadj next to this program)
//
// Prints, for each terminal, the processor time as a multiple of the probes' busy
// wait, and PASS (at most 1.4 times at 80 x 25) or FAIL; exits 1 on FAIL or when the program
// never gets to its wait. Two more figures, for reading that one: the program at
// 80 x 25 without --trace (its probes counted at the pace the traced run showed),
// and this machine's floor: a process that does nothing but the same busy wait and
// one pause per probe, measured the same way (the cost of waking up alone).
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bus/port.h"
#include "link/monitor.h"
#include "link/port_lines.h"
#include "process/clock.h"
#include "pty_program.h"
#include "sim/sim.h"

namespace fs = std::filesystem;
using bench::Clock;
using bench::cpu_seconds;
using bench::drain;
using bench::seconds_since;

namespace {

constexpr double kLimitRatio = 1.4;
constexpr double kSettleSeconds = 1.5;
constexpr double kMeasureSeconds = 6.0;

// The real clock, counting the time spent spinning.
class SpinCountingClock final : public platform::Clock {
public:
    int64_t now_ns() override { return real_.now_ns(); }
    void sleep_ns(int64_t ns) override { real_.sleep_ns(ns); }
    void spin_ns(int64_t ns) override { count([&] { real_.spin_ns(ns); }); }
    void spin_until_ns(int64_t t) override { count([&] { real_.spin_until_ns(t); }); }
    int64_t spun_ns() const { return spun_; }

private:
    template <class F>
    void count(F f) {
        const int64_t t0 = real_.now_ns();
        f();
        spun_ += real_.now_ns() - t0;
    }
    platform::RealClock real_;
    int64_t spun_ = 0;
};

// The busy wait of one probe of an absent monitor, in seconds.
double probe_spin_seconds() {
    SpinCountingClock clock;
    platform::set_clock(&clock);
    sim::SimMonitor sim;
    sim.faults.absent = true;
    bus::set_port(&sim);
    port_chk();
    constexpr int kProbes = 200;
    for (int i = 0; i < kProbes; ++i) presence_chk();
    bus::set_port(nullptr);
    platform::set_clock(nullptr);
    return static_cast<double>(clock.spun_ns()) / 1e9 / kProbes;
}

long lines_of(const fs::path& p) {
    std::ifstream f(p);
    long n = 0;
    std::string line;
    while (std::getline(f, line))
        if (!line.empty() && line[0] != '#') ++n;
    return n;
}

// One run on a terminal of cols columns; the ratio in *ratio. With pace (seconds a
// probe) the program runs without a trace and its probes are counted at that pace;
// without, they are the trace's lines and *pace_seen gets their pace. false when the
// program never got to its wait.
bool run(const fs::path& bin, int cols, double spin, double* ratio, double pace = 0, double* pace_seen = nullptr) {
    char tmpl[] = "/tmp/iicadj-absent-XXXXXX";
    if (!mkdtemp(tmpl)) {
        std::perror("bench_absent_monitor: mkdtemp");
        return false;
    }
    const fs::path work = tmpl;
    bench::copy_files(bin.parent_path() / "demo", work);
    std::vector<std::string> args{"--sim", "--sim-fault", "absent", "--no-journal"};
    if (pace == 0) args.insert(args.end(), {"--trace", "bus.trace"});
    bench::Program prog = bench::start(bin, args, work, 25, cols);
    bool ok = false;
    if (prog.pid > 0) {
        // Main bar, then FOS. ADJ for mode 1: the screen waits for the monitor.
        std::string screen;
        int stage = 0;
        const auto start = Clock::now();
        while (seconds_since(start) < 15.0 && stage < 3) {
            screen += drain(prog.master, 100);
            const char* want[] = {"DIST. ADJ", "FOS.  ADJ", "Input Mode NO."};
            if (getenv("BENCH_DUMP")) fputs(screen.c_str(), stderr);
            if (screen.find(want[stage]) != std::string::npos) {
                screen.clear();
                if (write(prog.master, "\r", 1) != 1) break;
                ++stage;
            }
        }
        if (stage == 3) {
            const auto settle = Clock::now();
            while (seconds_since(settle) < kSettleSeconds) drain(prog.master, 50);
            double cpu0 = 0, cpu1 = 0;
            const long probes0 = pace == 0 ? lines_of(work / "bus.trace") : 0;
            const bool ok0 = cpu_seconds(prog.pid, &cpu0);
            const auto t0 = Clock::now();
            while (seconds_since(t0) < kMeasureSeconds) drain(prog.master, 100);
            const bool ok1 = cpu_seconds(prog.pid, &cpu1);
            const double wall = seconds_since(t0);
            const long probes = pace == 0 ? lines_of(work / "bus.trace") - probes0 : std::lround(wall / pace);
            if (ok0 && ok1 && probes > 0) {
                const double busy = static_cast<double>(probes) * spin;
                *ratio = (cpu1 - cpu0) / busy;
                if (pace_seen) *pace_seen = wall / static_cast<double>(probes);
                std::printf("%d x 25%s: %ld probes in %.2f s, busy wait %.4f s (%.3f %% of a core), "
                            "processor time %.4f s (%.3f %%) = %.2f times the busy wait\n",
                            cols, pace == 0 ? "" : " without --trace", probes, wall, busy, 100.0 * busy / wall,
                            cpu1 - cpu0, 100.0 * (cpu1 - cpu0) / wall, *ratio);
                ok = true;
            }
        } else {
            std::fprintf(stderr, "bench_absent_monitor: the program never waited for the monitor (step %d)\n", stage);
        }
        bench::stop(prog);
    }
    std::error_code ec;
    fs::remove_all(work, ec);
    return ok;
}

// The floor: a child that spins one probe's busy wait and pauses for the rest of the
// probe's pace, over and over, with nothing else; its processor time against its
// busy wait, measured as the program's is.
double floor_ratio(double spin, double pace) {
    const pid_t pid = fork();
    if (pid < 0) return 0;
    if (pid == 0) {
        platform::RealClock clock;
        const timespec pause{0, static_cast<long>((pace - spin) * 1e9)};
        for (;;) {
            clock.spin_ns(static_cast<int64_t>(spin * 1e9));
            nanosleep(&pause, nullptr);
        }
    }
    const auto settle = Clock::now();
    while (seconds_since(settle) < 0.5) usleep(50000);
    double cpu0 = 0, cpu1 = 0;
    const bool ok0 = cpu_seconds(pid, &cpu0);
    const auto t0 = Clock::now();
    while (seconds_since(t0) < kMeasureSeconds) usleep(100000);
    const bool ok1 = cpu_seconds(pid, &cpu1);
    const double cycles = seconds_since(t0) / pace;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return ok0 && ok1 ? (cpu1 - cpu0) / (cycles * spin) : 0;
}

}  // namespace

int main(int argc, char** argv) {
    fs::path bin = argc > 1 ? fs::path(argv[1]) : fs::absolute(argv[0]).parent_path() / "iicadj";
    bin = fs::absolute(bin);
    if (!fs::exists(bin)) {
        std::fprintf(stderr, "bench_absent_monitor: %s not found\n", bin.c_str());
        return 1;
    }
    const double spin = probe_spin_seconds();
    std::printf("busy wait of one probe: %.1f us\n", spin * 1e6);
    bool pass = true;
    double pace = 0;
    for (int cols : {80, 132}) {
        double ratio = 0;
        if (!run(bin, cols, spin, &ratio, 0, cols == 80 ? &pace : nullptr)) return 1;
        // The panel's painting comes on top; the limit is for the operator's screen.
        if (cols == 80) pass = ratio <= kLimitRatio;
    }
    double untraced = 0;
    if (!run(bin, 80, spin, &untraced, pace)) return 1;
    std::printf("this machine's floor (the busy wait and one pause a probe, nothing else): %.2f times\n",
                floor_ratio(spin, pace));
    std::printf("%s (limit %.1f times)\n", pass ? "PASS" : "FAIL", kLimitRatio);
    return pass ? 0 : 1;
}
