// How fast sigrok-cli decodes the program's VCD recording, against how long the
// session lasted. A session of station work on the simulated monitor (WRITE EDID's
// block writes and read-back, set-value frames while an operator steps a value, the
// pauses between them) is recorded on the virtual clock as --vcd records it; then
// sigrok-cli decodes it with its I2C decoder and default options, as an engineer
// would open it, and the wall time of that is measured.
//
// Prints the session length, the decoding time and their ratio; fails (exit status 1)
// when the decoder is not at least 10 times faster than the session. With --also-1ns
// the same recording is rewritten with a 1 ns timescale and decoded too, for the
// figure of a nanosecond recording. Without sigrok-cli it says so and ends with 0.
//
//   bench_vcd_decode [--seconds N] [--also-1ns]
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "bus/port.h"
#include "eeprom/memory_tools.h"
#include "link/monitor.h"
#include "link/port_lines.h"
#include "process/clock.h"
#include "console/conio.h"
#include "sim/sim.h"

namespace {

// One round of station work: WRITE EDID, then an operator stepping a value (a
// set-value frame and a 30 ms pause per step).
void station_round() {
    uint8_t sent[128], back[128];
    for (int i = 0; i < 128; ++i) sent[i] = static_cast<uint8_t>(i * 7);
    write_read_back(kEdidDevice, kEdidFirstRegister, sent, 128, back);
    for (int step = 0; step < 20; ++step) {
        set_vcp(0x20, static_cast<unsigned char>(100 + step));
        delay(30);
    }
}

// Runs the decoder on path; the wall time in seconds, or a negative number when it
// failed.
double decode_seconds(const std::string& path) {
    std::fflush(stdout);  // the child must not write what is still buffered here
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (!std::freopen("/dev/null", "w", stdout)) _exit(127);
        execlp("sigrok-cli", "sigrok-cli", "-I", "vcd", "-i", path.c_str(), "-P", "i2c:scl=SCL:sda=SDA",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The recording with a 1 ns timescale: every time multiplied by its step.
bool rewrite_1ns(const std::string& from, const std::string& to) {
    std::ifstream in(from);
    std::ofstream out(to);
    long long step = 1;
    for (std::string l; std::getline(in, l);) {
        long long n = 0;
        char unit[3] = {};
        if (std::sscanf(l.c_str(), "$timescale %lld%2s $end", &n, unit) == 2) {
            step = n * (std::strcmp(unit, "us") == 0 ? 1000 : 1);
            out << "$timescale 1ns $end\n";
        } else if (!l.empty() && l[0] == '#') {
            out << '#' << std::atoll(l.c_str() + 1) * step << '\n';
        } else {
            out << l << '\n';
        }
    }
    return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 10;
    bool also_1ns = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
        } else if (!std::strcmp(argv[i], "--also-1ns")) {
            also_1ns = true;
        } else {
            std::fprintf(stderr, "usage: %s [--seconds N] [--also-1ns]\n", argv[0]);
            return 2;
        }
    }
    if (std::system("command -v sigrok-cli >/dev/null 2>&1") != 0) {
        std::printf("bench_vcd_decode: sigrok-cli is not installed; nothing measured\n");
        return 0;
    }

    char dir[] = "/tmp/iicadj-vcd-XXXXXX";
    if (!mkdtemp(dir)) {
        std::perror("bench_vcd_decode: mkdtemp");
        return 2;
    }
    const std::string path = std::string(dir) + "/session.vcd";
    platform::VirtualClock clock;
    platform::set_clock(&clock);
    double session = 0;
    {
        sim::SimMonitor sim;
        bus::set_port(&sim);
        port_chk();
        std::string err;
        if (!platform::said(sim.vcd_to(path), &err)) {
            std::fprintf(stderr, "bench_vcd_decode: %s\n", err.c_str());
            return 2;
        }
        const int64_t start = clock.now_ns();
        while (static_cast<double>(clock.now_ns() - start) < seconds * 1e9) station_round();
        session = static_cast<double>(clock.now_ns() - start) / 1e9;
        (void)sim.vcd_to("");
        bus::set_port(nullptr);
    }
    platform::set_clock(nullptr);

    const double decode = decode_seconds(path);
    if (decode < 0) {
        std::fprintf(stderr, "bench_vcd_decode: sigrok-cli could not decode %s\n", path.c_str());
        return 2;
    }
    const double ratio = session / decode;
    std::printf("session recorded on the simulated monitor: %.2f s of bus time\n", session);
    std::printf("sigrok-cli, I2C decoder, default options:  %.2f s to decode (100 ns timescale)\n", decode);
    std::printf("decoding is %.1f times faster than the session (at least 10 wanted)\n", ratio);
    if (also_1ns) {
        const std::string ns = std::string(dir) + "/session-1ns.vcd";
        const double slow = rewrite_1ns(path, ns) ? decode_seconds(ns) : -1;
        if (slow >= 0)
            std::printf("the same recording at 1 ns timescale:      %.2f s to decode (%.2f s per second of session)\n",
                        slow, slow / session);
        std::remove(ns.c_str());
    }
    std::remove(path.c_str());
    rmdir(dir);
    const bool ok = ratio >= 10;
    std::printf("verdict: %s\n", ok ? "ok" : "TOO SLOW");
    return ok ? 0 : 1;
}
