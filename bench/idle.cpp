// Idle benchmark: the program sitting at the main menu must leave the processor alone.
// Runs iicadj --sim on a pseudo-terminal of 80 x 25 in a scratch directory (with the
// demo model when the build has one), waits for the main menu, then measures the
// processor time the program uses over a few seconds as a share of the wall time.
//
//   bench_idle [PATH-TO-IICADJ]     (default: iicadj next to this program)
//
// Prints the figure and PASS (below 1 %) or FAIL; exits 1 on FAIL or when the
// program never reaches the main menu.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "pty_program.h"

namespace fs = std::filesystem;
using bench::Clock;
using bench::drain;
using bench::cpu_seconds;
using bench::seconds_since;

namespace {

constexpr double kLimitPercent = 1.0;
constexpr double kSettleSeconds = 1.0;
constexpr double kMeasureSeconds = 4.0;

}  // namespace

int main(int argc, char** argv) {
    fs::path bin = argc > 1 ? fs::path(argv[1]) : fs::absolute(argv[0]).parent_path() / "iicadj";
    bin = fs::absolute(bin);
    if (!fs::exists(bin)) {
        std::fprintf(stderr, "bench_idle: %s not found\n", bin.c_str());
        return 1;
    }
    char tmpl[] = "/tmp/iicadj-idle-XXXXXX";
    if (!mkdtemp(tmpl)) {
        std::perror("bench_idle: mkdtemp");
        return 1;
    }
    const fs::path work = tmpl;
    const bool have_demo = bench::copy_files(bin.parent_path() / "demo", work);
    bench::Program prog = bench::start(bin, {"--sim"}, work, 25, 80);
    if (prog.pid < 0) {
        std::perror("bench_idle: forkpty");
        return 1;
    }
    const pid_t pid = prog.pid;
    const int master = prog.master;

    // Wait for the main menu; without a model the program first stops at its note.
    std::string screen;
    bool noted = false, ready = false;
    const auto start = Clock::now();
    while (seconds_since(start) < 10.0) {
        screen += drain(master, 100);
        if (!have_demo && !noted && screen.find("Can't Open Model File") != std::string::npos) {
            noted = true;
            if (write(master, "\r", 1) != 1) break;
        }
        if (screen.find("DIST. ADJ") != std::string::npos && screen.find("QUIT") != std::string::npos) {
            ready = true;
            break;
        }
    }
    int rc = 1;
    if (!ready) {
        std::fprintf(stderr, "bench_idle: the program did not reach the main menu\n");
    } else {
        const auto settle = Clock::now();
        while (seconds_since(settle) < kSettleSeconds) drain(master, 50);
        double cpu0 = 0, cpu1 = 0;
        const auto t0 = Clock::now();
        const bool ok0 = cpu_seconds(pid, &cpu0);
        while (seconds_since(t0) < kMeasureSeconds) drain(master, 100);
        const bool ok1 = cpu_seconds(pid, &cpu1);
        const double wall = seconds_since(t0);
        if (!ok0 || !ok1) {
            std::fprintf(stderr, "bench_idle: cannot read the program's processor time\n");
        } else {
            const double percent = 100.0 * (cpu1 - cpu0) / wall;
            const bool pass = percent < kLimitPercent;
            std::printf("idle at the main menu: %.3f s processor time in %.2f s = %.2f %% (limit %.1f %%) %s\n",
                        cpu1 - cpu0, wall, percent, kLimitPercent, pass ? "PASS" : "FAIL");
            rc = pass ? 0 : 1;
        }
    }

    bench::stop(prog);
    std::error_code ec;
    fs::remove_all(work, ec);
    return rc;
}
