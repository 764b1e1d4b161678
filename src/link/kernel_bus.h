// A bus of the kernel: transactions go to an I2C adapter's i2c-dev file as
// I2C_RDWR message lists, the kernel doing the bit timing.
#pragma once
#include <memory>
#include <string>

#include "bus/i2c_dev.h"
#include "link/bus.h"

namespace i2c {

class KernelBus final : public Bus {
public:
    // The fault of every transfer when the adapter cannot be used.
    static constexpr const char* kNoAdapter = "no I2C adapter";

    // With a problem (the adapter could not be opened or cannot serve; file may
    // then be empty, or a recording of nothing) every transfer is a bus fault,
    // kNoAdapter, and nothing is acknowledged, as on a port that is not there.
    KernelBus(std::string device, std::unique_ptr<bus::I2cDevFile> file, std::string problem = {},
              std::string open_problem = {});
    // A stand-in for the device file that the caller keeps (tests, the simulator).
    KernelBus(std::string device, bus::I2cDevFile& file);

    std::string name() const override { return "kernel I2C adapter " + device_; }
    std::string problem() const override { return problem_; }
    std::string open_problem() const override { return open_problem_; }
    std::string recording_problem() const override { return file_ ? file_->recording_problem() : std::string(); }
    std::string transfer(Lead lead, std::span<Message> msgs) override;

private:
    std::string device_;
    std::unique_ptr<bus::I2cDevFile> owned_;
    bus::I2cDevFile* file_;
    std::string problem_;
    std::string open_problem_;
};

}  // namespace i2c
