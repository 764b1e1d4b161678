// The kernel's transport: transactions go to an I2C adapter's i2c-dev file as
// I2C_RDWR message lists, the kernel doing the bit timing. (The device file itself,
// opened, checked and locked, is the bus layer's.)
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "bus/i2c_dev_file.h"
#include "link/transport.h"

namespace bus {
class RecordingI2cDevFile;
}

namespace i2c {

// One transaction the adapter made, as the link reads it, for a recording: the
// messages with the acknowledges transfer() gives them, and the kernel's answer.
struct KernelTransaction {
    std::span<const Message> msgs;
    int err = 0;         // 0 when the kernel made the whole transfer
    // A look the link took on its own: at an address no device may answer, or at
    // the first bytes of a frame the monitor refused, to find the byte.
    bool check = false;
    int64_t start_ns = 0, end_ns = 0;
};

class KernelTransport final : public Transport {
public:
    // The reason of every transfer's fault when the adapter cannot be used.
    static constexpr const char* kNoAdapter = "no I2C adapter";
    // The address no device may answer (one of the high-speed master codes), read
    // before the first transfer and at most once a second after it.
    static constexpr uint8_t kReservedAddress = 0x04;
    static constexpr int64_t kCheckEveryNs = 1'000'000'000;

    // With a problem (the adapter could not be opened or cannot serve; file may
    // then be empty) every transfer is a bus fault, kNoAdapter, and nothing is
    // acknowledged, as on a port that is not there.
    KernelTransport(std::string device, std::unique_ptr<bus::I2cDevFile> file, std::string problem = {},
              std::string open_problem = {});
    // A stand-in for the device file that the caller keeps (tests, the simulator).
    KernelTransport(std::string device, bus::I2cDevFile& file);

    std::string name() const override { return "kernel I2C adapter " + device_; }
    std::string problem() const override { return problem_; }
    std::string open_problem() const override { return open_problem_; }
    std::string recording_problem() const override { return file_ ? file_->recording_problem() : std::string(); }
    Probes probes() override;
    // Learnt by trying lengths at the address no device may answer: the kernel checks
    // an adapter's limits before anything goes on the bus, and answers EOPNOTSUPP.
    int carries(bool read, int len) override;
    Result transfer(Lead lead, std::span<Message> msgs) override;

    // Told of every transaction made on the adapter, the link's own looks included,
    // in the order they were made, once transfer() has read them.
    void on_transaction(std::function<void(const KernelTransaction&)> f) { on_transaction_ = std::move(f); }
    // The recording takes each transaction so: which address and which byte were
    // refused, and the link's own looks at the bus marked as such.
    void record_to(bus::RecordingI2cDevFile& rec);

private:
    // The list to the kernel; 0 or the kernel's errno. A transaction for the hook.
    int rdwr(std::span<Message> msgs, bool check);
    // What the adapter offers (I2C_FUNCS), asked once.
    void learn();
    // An address no device may answer, read (at most once a second unless forced): a
    // fault when it answers, or when the adapter fails at it (a refusal is the answer
    // wanted).
    Fault check_bus(bool force);
    // A look at whether address (write bit clear) is taken: a write of no bytes, or on
    // an adapter without such messages a read of one byte. 0 or the kernel's answer;
    // *msg is the message sent.
    int probe(uint8_t address, bool check, Message* msg);
    // Whether the adapter refuses a message of len bytes (a read when read) as one it
    // cannot make.
    bool refuses_length(bool read, int len);
    // A message of the list longer than the adapter carries: the fault that says so,
    // or none.
    Fault too_long(std::span<const Message> msgs);
    // The messages as the kernel's refusal err leaves them.
    void read_refusal(std::span<Message> msgs, int err);
    // After a monitor's frame was refused past its address: the byte, by writing
    // ever longer beginnings of the frame until one is refused. 0 when it cannot be
    // told.
    int find_refused_byte(Message& m);

    struct Made;

    std::string device_;
    std::unique_ptr<bus::I2cDevFile> owned_;
    bus::I2cDevFile* file_;
    std::string problem_;
    std::string open_problem_;
    bool checked_ = false;  // the reserved address refused, at checked_ns_
    uint8_t reserved_byte_ = 0xFF;
    uint8_t probe_byte_ = 0xFF;  // the byte a probe by reading got
    bool learnt_ = false;
    unsigned long funcs_ = 0;
    // Messages of no bytes: offered (I2C_FUNC_SMBUS_QUICK) and never refused as a
    // transfer the adapter cannot make.
    bool zero_len_ = true;
    // Per direction (0 write, 1 read): the longest message known carried, and the
    // adapter's limit once one is found (0 while none is).
    int carried_[2] = {0, 0};
    int limit_[2] = {0, 0};
    int64_t checked_ns_ = 0;
    std::vector<Made>* made_ = nullptr;  // during transfer(): what it has made so far
    std::function<void(const KernelTransaction&)> on_transaction_;
};

}  // namespace i2c
