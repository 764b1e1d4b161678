// The recording of a kernel adapter: each message list that reached the i2c-dev
// file, with the link's reading of its answer.
#include "bus/recording_i2c_dev_file.h"

#include "process/clock.h"

namespace bus {

RecordingI2cDevFile::RecordingI2cDevFile(std::unique_ptr<bus::I2cDevFile> inner, const std::string& device)
    : inner_(std::move(inner)),
      recorder_("kernel I2C adapter " + device + ", one answer per transfer, read per byte as the link reads it") {
    recorder_.set_t0(platform::clock().now_ns());
}

}  // namespace bus
