// One clock for every pause of the program: real while it runs, virtual in tests,
// where a pause advances virtual time at once.
#pragma once
#include <cstdint>

namespace platform {

// The machine's monotonic clock in milliseconds, whatever clock the pauses use: the
// bounds of a wait for a server are real time, in tests too.
int64_t steady_ms();

class Clock {
public:
    virtual ~Clock() = default;
    virtual int64_t now_ns() = 0;
    // Give up the processor for ns nanoseconds (a pause between frames or keys).
    virtual void sleep_ns(int64_t ns) = 0;
    // Wait ns nanoseconds without giving up the processor (the bus timing unit).
    virtual void spin_ns(int64_t ns) = 0;
    // Wait without giving up the processor until the clock reads t or later.
    virtual void spin_until_ns(int64_t t) {
        const int64_t n = now_ns();
        if (t > n) spin_ns(t - n);
    }
};

class RealClock final : public Clock {
public:
    int64_t now_ns() override;
    void sleep_ns(int64_t ns) override;
    void spin_ns(int64_t ns) override;
    void spin_until_ns(int64_t t) override;
};

class VirtualClock final : public Clock {
public:
    int64_t now_ns() override { return now_; }
    void sleep_ns(int64_t ns) override { if (ns > 0) now_ += ns; }
    void spin_ns(int64_t ns) override { if (ns > 0) now_ += ns; }
    void advance_ns(int64_t ns) { now_ += ns; }
private:
    int64_t now_ = 0;
};

// The clock in use; a RealClock until set_clock is called.
Clock& clock();
void set_clock(Clock* c);

inline int64_t now_ms() { return clock().now_ns() / 1000000; }

// Millisecond pause. The screen is painted first, so that progress drawn before a
// pause is seen while the program waits.
void delay_ms(unsigned ms);

// The length of the bus timing unit (1000 ns unless set otherwise); the bus
// master waits it out on the clock above.
void set_bus_unit_ns(int64_t ns);
int64_t bus_unit_ns();

// The PC speaker stand-in: a tone of hz for ms milliseconds (the terminal bell,
// then the pause).
void tone(unsigned hz, unsigned ms);

}  // namespace platform
