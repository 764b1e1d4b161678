// Idle benchmark: the program sitting at the main menu must leave the processor alone.
// Runs iicadj --sim on a pseudo-terminal of 80 x 25 in a scratch directory (with the
// demo model when the build has one), waits for the main menu, then measures the
// processor time the program uses over a few seconds as a share of the wall time.
//
//   bench_idle [PATH-TO-IICADJ]     (default: iicadj next to this program)
//
// Prints the figure and PASS (below 1 %) or FAIL; exits 1 on FAIL or when the
// program never reaches the main menu.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double kLimitPercent = 1.0;
constexpr double kSettleSeconds = 1.0;
constexpr double kMeasureSeconds = 4.0;

// Processor time (user + system) of a running process, in seconds.
bool cpu_seconds(pid_t pid, double* out) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const size_t close = all.rfind(')');
    if (close == std::string::npos) return false;
    std::istringstream rest(all.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    // After the name: state is field 3; utime and stime are fields 14 and 15.
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    *out = static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
    return true;
}

// Everything the program has written since the last call (the screen must be read, or
// the program blocks on a full terminal); waits up to ms for the first bytes.
std::string drain(int fd, int ms) {
    std::string got;
    pollfd p{fd, POLLIN, 0};
    while (poll(&p, 1, got.empty() ? ms : 0) > 0) {
        char buf[4096];
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, static_cast<size_t>(n));
    }
    return got;
}

double seconds_since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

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
    const fs::path demo = bin.parent_path() / "demo";
    bool have_demo = false;
    if (fs::exists(demo / "DEMO.SFD")) {
        for (const auto& e : fs::directory_iterator(demo))
            if (e.is_regular_file()) fs::copy_file(e.path(), work / e.path().filename());
        have_demo = true;
    }

    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
    if (pid < 0) {
        std::perror("bench_idle: forkpty");
        return 1;
    }
    if (pid == 0) {
        if (chdir(work.c_str()) != 0) _exit(126);
        setenv("TERM", "xterm-256color", 1);
        execl(bin.c_str(), bin.c_str(), "--sim", static_cast<char*>(nullptr));
        _exit(127);
    }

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

    kill(pid, SIGTERM);
    int status = 0;
    bool gone = false;
    for (int i = 0; i < 40 && !gone; ++i) {
        drain(master, 50);
        gone = waitpid(pid, &status, WNOHANG) == pid;
    }
    if (!gone) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    close(master);
    std::error_code ec;
    fs::remove_all(work, ec);
    return rc;
}
