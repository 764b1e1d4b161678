// Recording of a kernel I2C adapter: the trace of the message lists that went to its
// i2c-dev file, each message with the acknowledges the link read from the kernel's
// one answer, the answer itself on the last. The kernel does the bit timing and
// shows no line levels, so there is nothing to write a VCD from.
#pragma once
#include <cerrno>
#include <memory>
#include <string>

#include "bus/i2c_dev_file.h"
#include "bus/recorder.h"

namespace bus {

class RecordingI2cDevFile final : public bus::I2cDevFile {
public:
    // inner may be empty (the adapter could not be opened): then the trace holds its
    // header only, and the device answers nothing.
    RecordingI2cDevFile(std::unique_ptr<bus::I2cDevFile> inner, const std::string& device);
    int funcs(unsigned long* mask) override { return inner_ ? inner_->funcs(mask) : ENODEV; }
    int rdwr(i2c_rdwr_ioctl_data* data) override { return inner_ ? inner_->rdwr(data) : ENODEV; }
    // One message as the link read it.
    void transfer(Transfer t) { recorder_.transfer(std::move(t)); }
    std::string recording_problem() const override { return recorder_.error(); }

    platform::Outcome<> trace_to(const std::string& path) { return recorder_.trace_to(path); }
    std::string take_error() const { return recorder_.take_error(); }
    const BusRecorder& recorder() const { return recorder_; }

private:
    std::unique_ptr<bus::I2cDevFile> inner_;
    BusRecorder recorder_;
};

}  // namespace bus
