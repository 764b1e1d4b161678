// Ports for the line tests: every access recorded, status bytes from a script or
// from a plain wire model (pull-ups and the master's drive, no device).
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "bus/port.h"

namespace link_test {

struct Access {
    char kind;      // 'W' data write, 'R' status read
    uint8_t value;  // byte written or read
    bool operator==(const Access&) const = default;
};

inline std::string show(const std::vector<Access>& log) {
    std::string s;
    char b[8];
    for (const Access& a : log) {
        std::snprintf(b, sizeof b, "%c%02X ", a.kind, a.value);
        s += b;
    }
    return s;
}

// Status bytes come from the script; when it is used up, the last one repeats.
class ScriptedPort final : public bus::Port {
public:
    explicit ScriptedPort(std::deque<uint8_t> status) : status_(std::move(status)) {}
    void write_data(uint8_t v) override { log.push_back({'W', v}); }
    uint8_t read_status() override {
        if (status_.size() > 1) {
            last_ = status_.front();
            status_.pop_front();
        } else if (!status_.empty()) {
            last_ = status_.front();
        }
        log.push_back({'R', last_});
        return last_;
    }
    std::vector<Access> log;

private:
    std::deque<uint8_t> status_;
    uint8_t last_ = 0x87;
};

// The wires with only the master on them: each line is low exactly while the master
// pulls it; the status register shows that through the inverting adapter.
// A slave may hold SDA low besides, for a number of clocks.
class WirePort final : public bus::Port {
public:
    void write_data(uint8_t v) override {
        if (!(data & 1) && (v & 1) && slave_holds_sda > 0) --slave_holds_sda;  // SCL fell
        data = v;
        log.push_back({'W', v});
    }
    uint8_t read_status() override {
        const bool sda_low = (data & 2) || slave_holds_sda > 0;
        const uint8_t s = static_cast<uint8_t>(0x87 | ((data & 1) ? 0x08 : 0) | (sda_low ? 0x40 : 0));
        log.push_back({'R', s});
        return s;
    }
    // The line levels after each write, as "CD" pairs: C/c SCL high/low, D/d SDA.
    std::string levels() const {
        std::string s;
        for (const Access& a : log)
            if (a.kind == 'W') {
                s += (a.value & 1) ? 'c' : 'C';
                s += (a.value & 2) ? 'd' : 'D';
                s += ' ';
            }
        return s;
    }
    uint8_t data = 0;
    // SDA held low by a slave until SCL has fallen this many more times.
    int slave_holds_sda = 0;
    std::vector<Access> log;
};

}  // namespace link_test
