// The real and virtual clocks, the millisecond pause and the bus timing unit.
#include "process/clock.h"

#include <chrono>
#include <ctime>

#include "process/frontend.h"

namespace platform {

namespace {
RealClock g_real;
Clock* g_clock = &g_real;
int64_t g_unit_ns = 1000;

}  // namespace

int64_t steady_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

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

void RealClock::spin_until_ns(int64_t t) {
    while (now_ns() < t) {
    }
}

Clock& clock() { return *g_clock; }
void set_clock(Clock* c) { g_clock = c ? c : &g_real; }

void delay_ms(unsigned ms) {
    // The paint is part of the pause, so a pause lasts what it is asked whatever the
    // screen (and the bus panel beside it) takes to paint.
    const int64_t end = clock().now_ns() + static_cast<int64_t>(ms) * 1000000;
    frontend().present();
    clock().sleep_ns(end - clock().now_ns());
}

void set_bus_unit_ns(int64_t ns) {
    g_unit_ns = ns > 0 ? ns : 1;
}
int64_t bus_unit_ns() { return g_unit_ns; }

void tone(unsigned hz, unsigned ms) {
    frontend().tone(hz, ms);
    delay_ms(ms);
}

}  // namespace platform
