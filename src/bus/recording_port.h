// Recording of any port backend (the real parallel port): the trace of transfers and
// a VCD of the levels the program drove and sensed, decoded by the same line decoder
// as the simulator.
#pragma once
#include <deque>
#include <memory>
#include <string>

#include "bus/port.h"
#include "bus/transfer.h"
#include "process/outcome.h"

namespace bus {

class BusRecorder;

class RecordingPort final : public bus::Port {
public:
    explicit RecordingPort(std::unique_ptr<bus::Port> inner);
    ~RecordingPort() override;
    void write_data(uint8_t value) override;
    uint8_t read_status() override;
    uint16_t base() const override;
    std::string problem() const override;
    std::string open_problem() const override;
    std::string recording_problem() const override;
    // As for the simulated monitor: the reason when the file cannot be made or
    // written.
    platform::Outcome<> trace_to(const std::string& path);
    platform::Outcome<> vcd_to(const std::string& path);
    // The most recent transfers, oldest first (a bounded window; the trace has them all).
    const std::deque<Transfer>& transfers() const;
    // The recorder behind them (the window, its count, the trace's time origin).
    const BusRecorder& recorder() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace bus
