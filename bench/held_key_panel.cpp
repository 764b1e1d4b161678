// Held-key benchmark: FOS. ADJ must step as fast with the bus panel beside the screen
// as without it. Runs iicadj --sim with a trace on a pseudo-terminal of 80 x 25 (no
// panel) and of 132 x 25 (the panel), in a scratch directory with the demo model,
// opens FOS. ADJ for mode 1 and holds the Right key: keys come far faster than the
// program can take them, as from a key held down, so the pace is the program's own.
// The steps are counted from the trace, the set-value frames of H-POSI, over a few
// seconds after the first second.
//
//   bench_held_key_panel [PATH-TO-IICADJ]     (default: iicadj next to this program)
//
// Prints the steps per second and the time a step takes in each run, and the
// difference of the mean times, then PASS (within 2 %) or FAIL; exits 1 on FAIL or
// when a run does not get to the screen.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pty_program.h"

namespace fs = std::filesystem;
using bench::Clock;
using bench::drain;
using bench::seconds_since;

namespace {

constexpr double kLimitPercent = 2.0;
constexpr double kHoldSeconds = 5.0;
constexpr double kSkipMs = 1000.0;     // the first second: the buffer filling
constexpr double kMeasureMs = 3500.0;
constexpr int kRounds = 2;

bool send(int fd, const char* s) {
    const size_t n = std::strlen(s);
    return write(fd, s, n) == static_cast<ssize_t>(n);
}

// Reads the screen until it has shown text (at most 10 s).
bool wait_for(int fd, const char* text, std::string& seen) {
    const auto t0 = Clock::now();
    while (seconds_since(t0) < 10.0) {
        seen += drain(fd, 50);
        const size_t at = seen.find(text);
        if (at != std::string::npos) {
            seen.erase(0, at + std::strlen(text));
            return true;
        }
    }
    return false;
}

struct Run {
    bool ok = false;
    double steps_per_s = 0;
    int steps = 0;
    double ms_per_step = 0;  // mean time from one step to the next in the window
};

Run run(const fs::path& bin, const fs::path& demo, int cols) {
    Run r;
    char tmpl[] = "/tmp/iicadj-heldkey-XXXXXX";
    if (!mkdtemp(tmpl)) return r;
    const fs::path work = tmpl;
    bench::copy_files(demo, work);
    const std::string trace = (work / "trace.txt").string();
    bench::Program prog = bench::start(bin, {"--sim", "--trace", trace}, work, 25, cols);
    if (prog.pid < 0) return r;
    const int master = prog.master;

    std::string seen;
    bool there = wait_for(master, "DIST. ADJ", seen) && send(master, "\r") && wait_for(master, "FOS.  ADJ", seen) &&
                 send(master, "\r") && wait_for(master, "Input Mode NO.", seen) && send(master, "\r") &&
                 wait_for(master, "H-POSI", seen);
    if (there) {
        // The Right key as xterm sends it in keypad mode, every 5 ms.
        const auto t0 = Clock::now();
        while (seconds_since(t0) < kHoldSeconds) {
            if (!send(master, "\033OC")) break;
            drain(master, 5);
        }
        send(master, "\033");
        drain(master, 200);
    }
    bench::stop(prog);

    if (there) {
        // "    1234.567 ms  S  6E+ 50+ 84+ 03+ 20+ ... set value 0x20 = ..."
        std::ifstream in(trace);
        std::vector<double> times;
        for (std::string line; std::getline(in, line);) {
            if (line.find("set value 0x20 =") == std::string::npos) continue;
            double ms = 0;
            if (std::sscanf(line.c_str(), "%lf ms", &ms) == 1) times.push_back(ms);
        }
        if (!times.empty()) {
            const double from = times.front() + kSkipMs, to = from + kMeasureMs;
            double first = -1, last = -1;
            for (double t : times)
                if (t >= from && t < to) {
                    ++r.steps;
                    if (first < 0) first = t;
                    last = t;
                }
            if (r.steps > 1) r.ms_per_step = (last - first) / (r.steps - 1);
            r.steps_per_s = r.steps / (kMeasureMs / 1000.0);
            r.ok = r.steps > 0;
        }
    }
    std::error_code ec;
    fs::remove_all(work, ec);
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    fs::path bin = argc > 1 ? fs::path(argv[1]) : fs::absolute(argv[0]).parent_path() / "iicadj";
    bin = fs::absolute(bin);
    const fs::path demo = bin.parent_path() / "demo";
    if (!fs::exists(bin) || !fs::exists(demo / "DEMO.SFD")) {
        std::fprintf(stderr, "bench_held_key_panel: %s or its demo model not found\n", bin.c_str());
        return 1;
    }
    double sum[2] = {0, 0};
    for (int round = 0; round < kRounds; ++round) {
        for (int k = 0; k < 2; ++k) {
            const int cols = k == 0 ? 80 : 132;
            const Run r = run(bin, demo, cols);
            if (!r.ok) {
                std::fprintf(stderr, "bench_held_key_panel: the run at %d columns did not step\n", cols);
                return 1;
            }
            std::printf("FOS. ADJ, Right held, %3d x 25 (%s): %d steps in %.1f s = %.2f steps/s, %.3f ms a step\n",
                        cols, k == 0 ? "no panel" : "bus panel", r.steps, kMeasureMs / 1000.0, r.steps_per_s,
                        r.ms_per_step);
            sum[k] += r.ms_per_step;
        }
    }
    const double without = sum[0] / kRounds, with = sum[1] / kRounds;
    const double diff = 100.0 * (with - without) / without;
    const bool pass = std::fabs(diff) <= kLimitPercent;
    std::printf("mean: %.3f ms a step without the panel, %.3f with it: %+.2f %% (limit %.1f %%) %s\n", without, with,
                diff, kLimitPercent, pass ? "PASS" : "FAIL");
    return pass ? 0 : 1;
}
