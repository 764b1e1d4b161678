// What the kernel cannot say or do, and what is done instead:
// - It reports one result for the whole transfer, not an acknowledge per byte: a
//   refused transfer (ENXIO, the address; EREMOTEIO, a data byte, or EIO, as the
//   bit-banging adapters say it) counts as refused from its first data byte, and
//   the bytes of a refused read as 0xFF. A refused data byte comes after the first
//   address, so that address counts as taken; any later one as not. A transfer that
//   begins with a read or with a write of no bytes has nothing but that address to
//   refuse: then it is the address, whatever the code.
// - It sends a message as given, so a check byte over the acknowledged bytes is the
//   XOR of every byte before it: what the monitor acknowledges in full.
// - It stops at the first byte not acknowledged, whatever the message asked.
// - It cannot clock the lead steps of the 24C21 transfers, nor pause between the
//   address and the rest of a transfer: such a pause is waited after the transfer.
#include "link/kernel_bus.h"

#include <cerrno>
#include <cstring>

#include "platform/clock.h"

namespace i2c {

namespace {
// The kernel's fault codes of an I2C transfer, in the operator's words.
std::string fault_text(int err) {
    switch (err) {
    case EAGAIN: return "the adapter lost the bus (a line held low?)";
    case ETIMEDOUT: return "the transfer timed out (the clock held low?)";
    case EBUSY: return "the bus stayed busy";
    case EOPNOTSUPP: return "the adapter cannot make this transfer";
    default: return std::strerror(err);
    }
}
}  // namespace

KernelBus::KernelBus(std::string device, std::unique_ptr<bus::I2cDevFile> file, std::string problem,
                     std::string open_problem)
    : device_(std::move(device)),
      owned_(std::move(file)),
      file_(owned_.get()),
      problem_(std::move(problem)),
      open_problem_(std::move(open_problem)) {
    if (!file_ && problem_.empty()) problem_ = "no I2C adapter " + device_;
    if (!file_ && open_problem_.empty()) open_problem_ = problem_ + "\n";
}

KernelBus::KernelBus(std::string device, bus::I2cDevFile& file) : device_(std::move(device)), file_(&file) {}

std::string KernelBus::transfer(Lead, std::span<Message> msgs) {
    // An adapter that cannot be used: every transfer is a bus fault, as on a port
    // that could not be opened.
    if (!file_ || !problem_.empty()) return kNoAdapter;
    i2c_msg list[I2C_RDWR_IOCTL_MAX_MSGS];
    if (msgs.empty() || msgs.size() > I2C_RDWR_IOCTL_MAX_MSGS)
        return device_ + ": a transfer of " + std::to_string(msgs.size()) + " messages";
    int pause_ms = 0;
    for (size_t i = 0; i < msgs.size(); ++i) {
        Message& m = msgs[i];
        const bool read = m.address & 1;
        if (!read && m.check_over_acked && m.len > 0) {
            uint8_t x = m.address;
            for (int k = 0; k + 1 < m.len; ++k) x = static_cast<uint8_t>(x ^ m.data[k]);
            m.data[m.len - 1] = x;
        }
        list[i].addr = static_cast<__u16>(m.address >> 1);
        list[i].flags = read ? I2C_M_RD : 0;
        list[i].len = static_cast<__u16>(m.len);
        list[i].buf = m.data;
        pause_ms += m.pause_ms;
    }
    i2c_rdwr_ioctl_data data{list, static_cast<__u32>(msgs.size())};
    const int err = file_->rdwr(&data);
    if (pause_ms > 0) platform::delay_ms(static_cast<unsigned>(pause_ms));

    const bool done = err == 0;
    const bool byte_refused = err == EREMOTEIO || err == EIO;
    if (!done && !byte_refused && err != ENXIO) return device_ + ": " + fault_text(err);
    const bool first_taken = byte_refused && !(msgs[0].address & 1) && msgs[0].len > 0;
    for (Message& m : msgs) {
        m.address_acked = done || (first_taken && &m == &msgs[0]);
        if (m.address & 1) {
            if (!done)
                for (int k = 0; k < m.len; ++k) m.data[k] = 0xFF;
            m.acked.clear();
        } else {
            m.acked.assign(done || !m.stop_at_nack ? static_cast<size_t>(m.len) : 0u, done);
        }
    }
    return {};
}

}  // namespace i2c
