// Recording of the bus: the trace (a line of text per transfer) and the line levels
// as a VCD file for waveform viewers. Files are flushed as they go; the first write
// error is kept and reported once on stderr when the recorder goes.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "sim/sim.h"

namespace sim {

class BusRecorder {
public:
    // header: what is on the other end of the bus, for the trace's first line.
    explicit BusRecorder(std::string header);
    ~BusRecorder();
    BusRecorder(const BusRecorder&) = delete;
    BusRecorder& operator=(const BusRecorder&) = delete;

    // Times are given on the program clock; files show them from t0 on.
    void set_t0(int64_t t0_ns) { t0_ = t0_ns; }

    void trace_to(const std::string& path);
    void vcd_to(const std::string& path);

    void levels(int64_t t_ns, bool scl, bool sda);
    // One trace line; note (when not empty) says what the device made of it.
    void transfer(const Transfer& t, const std::string& note = {});

    // The first write problem, empty when none. Once asked for, it is the asker's
    // to report and the recorder says nothing of it at the end.
    std::string take_error() const {
        reported_ = !error_.empty();
        return error_;
    }

private:
    void close_trace();
    void close_vcd();
    void flush_vcd();
    void check(std::FILE* f, const std::string& path);

    std::string header_;
    int64_t t0_ = 0;
    std::FILE* trace_ = nullptr;
    std::string trace_path_;
    std::FILE* vcd_ = nullptr;
    std::string vcd_path_;
    int64_t vcd_last_t_ = -1;
    std::string vcd_buf_;  // changes since the bus was last idle
    bool scl_ = true;
    bool sda_ = true;
    std::string error_;
    mutable bool reported_ = false;
};

// One trace line (without the time) for a transfer, as the trace writes it.
std::string describe_transfer(const Transfer& t);

}  // namespace sim
