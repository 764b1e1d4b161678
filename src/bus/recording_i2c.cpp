#include "bus/recording_i2c.h"

#include <cstring>

#include "platform/clock.h"

namespace bus {

RecordingI2cDev::RecordingI2cDev(std::unique_ptr<bus::I2cDevFile> inner, const std::string& device)
    : inner_(std::move(inner)),
      recorder_("kernel I2C adapter " + device + ", messages as sent, one answer per transfer") {
    recorder_.set_t0(platform::clock().now_ns());
}

// Each message is a trace line. The kernel answers for the whole transfer: when it
// went through, every byte counts as acknowledged (and the last byte read as not, as
// the adapter ends a read); when it did not, none does, and the last line says what
// the adapter answered.
int RecordingI2cDev::rdwr(i2c_rdwr_ioctl_data* data) {
    if (!inner_) return ENODEV;
    const int64_t t0 = platform::clock().now_ns();
    const int err = inner_->rdwr(data);
    const int64_t t1 = platform::clock().now_ns();
    for (__u32 i = 0; i < data->nmsgs; ++i) {
        const i2c_msg& m = data->msgs[i];
        const bool read = m.flags & I2C_M_RD;
        Transfer t;
        t.start_ns = t0;
        t.end_ns = t1;
        t.repeated_start = i > 0;
        t.address = static_cast<uint8_t>((m.addr << 1) | (read ? 1 : 0));
        t.address_acked = err == 0;
        t.stopped = i + 1 == data->nmsgs;
        // A refused read brought nothing back.
        if (!read || err == 0)
            for (int k = 0; k < m.len; ++k) {
                t.bytes.push_back(m.buf[k]);
                t.acked.push_back(err == 0 && (!read || k + 1 < m.len));
            }
        if (err != 0 && t.stopped) t.note = std::string("the adapter answered: ") + std::strerror(err);
        recorder_.transfer(std::move(t));
    }
    return err;
}

}  // namespace bus
