// Held-key benchmark on a kernel I2C adapter: how fast FOS. ADJ steps while the
// Right key is held, when the frames go through the kernel backend. The adapter is
// the simulated monitor's i2c-dev stand-in behind a bus that takes the time a
// 100 kHz adapter takes (10 us a bit, nine bits a byte, a start and a stop), on the
// real clock; the keys come from a script, always ready, as from a key held down,
// so the pace is the program's own.
//
//   bench_held_key_kernel [STEPS]     (default 150 keys a round, 3 rounds)
//
// Prints the steps per second and the mean time a step takes in each round and
// over all of them.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "alignment/adjust_screens.h"
#include "link/transport.h"
#include "link/kernel_transport.h"
#include "model/demo_model.h"
#include "model/model_files.h"
#include "model/sfd.h"
#include "process/clock.h"
#include "process/frontend.h"
#include "process/reset.h"
#include "screen/operator_hooks.h"
#include "sim/sim.h"
#include "terminal/headless.h"
#include "console/keys.h"

namespace {

// The stand-in, with the time the bus takes: a start, nine bits per byte (the
// address of each message counted), a stop, at 100 kHz.
class TimedAdapter final : public bus::I2cDevFile {
public:
    explicit TimedAdapter(bus::I2cDevFile& f) : f_(f) {}
    int funcs(unsigned long* mask) override { return f_.funcs(mask); }
    int rdwr(i2c_rdwr_ioctl_data* d) override {
        int bits = 2;
        for (__u32 i = 0; i < d->nmsgs; ++i) bits += 9 * (1 + d->msgs[i].len);
        platform::clock().spin_ns(int64_t{10000} * bits);
        return f_.rdwr(d);
    }

private:
    bus::I2cDevFile& f_;
};

struct Round {
    int steps = 0;
    double seconds = 0;
};

Round round(int steps) {
    platform::HeadlessFrontend fe;
    platform::set_frontend(&fe);
    platform::reset_all_state();
    screen::install_operator_hooks();
    FDATA = make_demo_model();
    std::strcpy(workname, "BENCH.DAT");
    sim::SimMonitor mon;
    mon.adapter.bit_banging = true;
    TimedAdapter dev(mon.i2c_dev());
    i2c::KernelTransport bus("/dev/i2c-3", dev);
    i2c::set_transport(&bus);

    // Mode 1, then the Right key held (every value up to the item's maximum and
    // Left back again, so that every key is a step), then Esc.
    fe.key(platform::kKeyEnter);
    const int max = FDATA.ADJ_Data[2][0] > 0 ? FDATA.ADJ_Data[2][0] : 255;
    int at = FDATA.SaveADJData[0];
    bool up = true;
    for (int i = 0; i < steps + 1; ++i) {
        if (up && at >= max) up = false;
        if (!up && at <= 0) up = true;
        fe.key(up ? platform::kKeyRight : platform::kKeyLeft);
        at += up ? 1 : -1;
    }
    fe.key(platform::kKeyEsc);
    mon.clear_log();
    fos_adj();

    // The steps: the set-value frames of the first item, from the first to the last.
    std::vector<int64_t> t;
    for (const sim::MonitorFrame& f : mon.frames())
        if (f.bytes.size() == 8 && f.bytes[2] == 0x84 && f.bytes[4] == FDATA.ADJ_Data[0][0]) t.push_back(f.time_ns);
    i2c::set_transport(nullptr);
    platform::set_frontend(nullptr);
    Round r;
    if (t.size() < 3) return r;
    r.steps = static_cast<int>(t.size()) - 2;  // the first frame is the screen's own
    r.seconds = static_cast<double>(t.back() - t[1]) / 1e9;
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    const int steps = argc > 1 ? std::atoi(argv[1]) : 150;
    if (steps < 10) {
        std::fprintf(stderr, "bench_held_key_kernel: STEPS must be 10 or more\n");
        return 2;
    }
    char tmpl[] = "/tmp/iicadj-heldkey-kernel-XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    const std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(tmpl);
    int all_steps = 0;
    double all_seconds = 0;
    for (int i = 0; i < 3; ++i) {
        const Round r = round(steps);
        if (r.steps == 0) {
            std::fprintf(stderr, "bench_held_key_kernel: the screen made no steps\n");
            return 1;
        }
        std::printf("round %d: %d steps in %.3f s: %.2f steps/s, %.3f ms a step\n", i + 1, r.steps, r.seconds,
                    r.steps / r.seconds, 1000.0 * r.seconds / r.steps);
        all_steps += r.steps;
        all_seconds += r.seconds;
    }
    std::printf("kernel path, held key: %.2f steps/s, %.3f ms a step\n", all_steps / all_seconds,
                1000.0 * all_seconds / all_steps);
    std::filesystem::current_path(old);
    std::filesystem::remove_all(tmpl);
    return 0;
}
