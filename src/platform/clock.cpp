#include "platform/clock.h"

#include <chrono>
#include <ctime>

#include "platform/frontend.h"

namespace platform {

namespace {
RealClock g_real;
Clock* g_clock = &g_real;
int64_t g_unit_ns = 1000;

// Reading the clock and returning from a busy wait take time of their own, so a wait
// of one unit on the real clock comes out longer than asked. That overshoot is measured
// once (the mean over a few hundred waits) and taken off every wait, so that the bus
// phases, counted in units, last what they are meant to.
int64_t g_overshoot_ns = -1;

void measure_overshoot() {
    constexpr int kRounds = 300;
    const int64_t t0 = g_real.now_ns();
    for (int i = 0; i < kRounds; ++i) g_real.spin_ns(g_unit_ns);
    const int64_t over = (g_real.now_ns() - t0) / kRounds - g_unit_ns;
    g_overshoot_ns = over < 0 ? 0 : (over > g_unit_ns / 2 ? g_unit_ns / 2 : over);
}
}  // namespace

int64_t RealClock::now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void RealClock::sleep_ns(int64_t ns) {
    if (ns <= 0) return;
    timespec ts{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    while (nanosleep(&ts, &ts) != 0) {
    }
}

void RealClock::spin_ns(int64_t ns) {
    const int64_t end = now_ns() + ns;
    while (now_ns() < end) {
    }
}

Clock& clock() { return *g_clock; }
void set_clock(Clock* c) { g_clock = c ? c : &g_real; }

void delay_ms(unsigned ms) {
    frontend().present();
    clock().sleep_ns(static_cast<int64_t>(ms) * 1000000);
}

void bus_unit_wait() {
    if (g_clock != &g_real) {
        g_clock->spin_ns(g_unit_ns);
        return;
    }
    if (g_overshoot_ns < 0) measure_overshoot();
    g_real.spin_ns(g_unit_ns - g_overshoot_ns);
}

void set_bus_unit_ns(int64_t ns) {
    g_unit_ns = ns > 0 ? ns : 1;
    g_overshoot_ns = -1;
}
int64_t bus_unit_ns() { return g_unit_ns; }

void tone(unsigned hz, unsigned ms) {
    frontend().tone(hz, ms);
    delay_ms(ms);
}

}  // namespace platform
