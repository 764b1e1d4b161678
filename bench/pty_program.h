// The program under a benchmark: iicadj on a pseudo-terminal of a given size, in a
// scratch directory, its screen read as it comes so that it never blocks on output.
#pragma once
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <filesystem>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double seconds_since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

// Everything the program has written since the last call; waits up to ms for the
// first bytes.
inline std::string drain(int fd, int ms) {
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

// Copies the regular files of from (the demo model directory) into to; false when
// from has none.
inline bool copy_files(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (!std::filesystem::is_directory(from)) return false;
    bool any = false;
    for (const auto& e : std::filesystem::directory_iterator(from))
        if (e.is_regular_file()) {
            std::filesystem::copy_file(e.path(), to / e.path().filename());
            any = true;
        }
    return any;
}

struct Program {
    pid_t pid = -1;
    int master = -1;
};

// bin with args, in work, on a terminal of rows x cols with TERM=xterm-256color. pid
// is -1 when it could not be started.
inline Program start(const std::filesystem::path& bin, const std::vector<std::string>& args,
                     const std::filesystem::path& work, int rows, int cols) {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    Program p;
    p.pid = forkpty(&p.master, nullptr, nullptr, &ws);
    if (p.pid == 0) {
        if (chdir(work.c_str()) != 0) _exit(126);
        setenv("TERM", "xterm-256color", 1);
        std::vector<char*> argv{const_cast<char*>(bin.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(bin.c_str(), argv.data());
        _exit(127);
    }
    return p;
}

// SIGTERM, a couple of seconds to go (reading its screen meanwhile), then SIGKILL.
inline void stop(Program& p) {
    if (p.pid <= 0) return;
    kill(p.pid, SIGTERM);
    int status = 0;
    bool gone = false;
    for (int i = 0; i < 40 && !gone; ++i) {
        drain(p.master, 50);
        gone = waitpid(p.pid, &status, WNOHANG) == p.pid;
    }
    if (!gone) {
        kill(p.pid, SIGKILL);
        waitpid(p.pid, &status, 0);
    }
    close(p.master);
    p.pid = -1;
}

// Processor time of a running process, in seconds: from the scheduler's own count
// (nanoseconds) where the kernel keeps it, else user + system time in clock ticks.
inline bool cpu_seconds(pid_t pid, double* out) {
    std::ifstream sched("/proc/" + std::to_string(pid) + "/schedstat");
    unsigned long long run_ns = 0;
    if (sched >> run_ns) {
        *out = static_cast<double>(run_ns) / 1e9;
        return true;
    }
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

}  // namespace bench
