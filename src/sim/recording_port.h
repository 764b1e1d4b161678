// Recording of any port backend (the real parallel port): the trace of transfers and
// a VCD of the levels the program drove and sensed, decoded by the same line decoder
// as the simulator.
#pragma once
#include <memory>
#include <string>

#include "platform/port.h"

namespace sim {

class RecordingPort final : public platform::Port {
public:
    explicit RecordingPort(std::unique_ptr<platform::Port> inner);
    ~RecordingPort() override;
    void write_data(uint8_t value) override;
    uint8_t read_status() override;
    uint16_t base() const override;
    std::string problem() const override;
    void trace_to(const std::string& path);
    void vcd_to(const std::string& path);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace sim
