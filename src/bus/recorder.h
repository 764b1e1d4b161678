// Recording of the bus: the trace (a line of text per transfer) and the line levels
// as a VCD file for waveform viewers, streamed to their files as they go. Memory holds
// only a bounded window of the most recent transfers (for a live view and for tests).
// The first write error is kept: the file it hit is closed there, and the error is
// reported once on stderr when the recorder goes, unless someone took it before.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>

#include "bus/transfer.h"
#include "bus/window.h"
#include "process/outcome.h"

namespace bus {

// The VCD's time step. Waveform viewers and sigrok read the timescale as the sample
// rate: 100 ns (10 MHz) keeps every phase exact to 0.1 us while a decoder goes through
// a second of session in well under a tenth of a second (at 1 ns it took 8 s).
constexpr int64_t kVcdTickNs = 100;

class BusRecorder {
public:
    // How many of the most recent transfers are kept in memory.
    static constexpr size_t kRecentTransfers = 1024;

    // header: what is on the other end of the bus, for the trace's first line.
    explicit BusRecorder(std::string header);
    ~BusRecorder();
    BusRecorder(const BusRecorder&) = delete;
    BusRecorder& operator=(const BusRecorder&) = delete;

    // Times are given on the program clock; files show them from t0 on.
    void set_t0(int64_t t0_ns) { t0_ = t0_ns; }
    int64_t t0() const { return t0_; }

    // Start the trace (or the VCD) in path, replacing what the file held, its header
    // written and flushed at once. The reason when the file cannot be made or
    // written; then there is none. An empty path ends it.
    platform::Outcome<> trace_to(const std::string& path);
    platform::Outcome<> vcd_to(const std::string& path);

    void levels(int64_t t_ns, bool scl, bool sda);
    // One transfer: its trace line, and a place in the window of recent ones.
    void transfer(Transfer t);

    // The most recent transfers, oldest first (at most kRecentTransfers).
    const std::deque<Transfer>& recent() const { return recent_.items(); }
    void clear_recent() { recent_.clear(); }
    // Transfers recorded since the start, kept in the window or not.
    uint64_t recorded() const { return recent_.total(); }

    // The first write problem, empty when none, without taking it.
    const std::string& error() const { return error_; }
    // The same; once taken, it is the taker's to report and the recorder says nothing
    // of it at the end.
    std::string take_error() const {
        reported_ = !error_.empty();
        return error_;
    }

private:
    void close_trace();
    void close_vcd();
    void flush_vcd();
    // After a write to f: keeps the first error and gives up the file it hit.
    void check(std::FILE*& f, const std::string& path);

    std::string header_;
    int64_t t0_ = 0;
    std::FILE* trace_ = nullptr;
    std::string trace_path_;
    std::string line_;  // the trace line being written
    std::FILE* vcd_ = nullptr;
    std::string vcd_path_;
    int64_t vcd_last_t_ = -1;
    std::string vcd_buf_;  // changes since the bus was last idle (bounded)
    bool scl_ = true;
    bool sda_ = true;
    Window<Transfer> recent_{kRecentTransfers};
    std::string error_;
    mutable bool reported_ = false;
};

// One trace line (without the time) for a transfer, as the trace writes it, with the
// note of what the device made of it.
std::string describe_transfer(const Transfer& t);

}  // namespace bus
