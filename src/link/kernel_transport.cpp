// What the kernel cannot say or do, and what is done instead:
// - It reports one result for the whole transfer, not an acknowledge per byte, and
//   adapters word a refusal differently: i2c-algo-bit (i2c-parport, most DDC buses)
//   answers ENXIO for a refused address and EIO for a refused byte, i2c-designware
//   and i2c-tegra answer EREMOTEIO for both, some EIO for both. So:
//   - a refused transfer whose first message has no data (the probe) is a refused
//     address, whatever the refusal;
//   - ENXIO is a refused address;
//   - EREMOTEIO or EIO after data is told apart by a look at the first address alone:
//     taken, it was a byte; refused, the address. Only a refused transfer pays for
//     it, so a frame that goes through costs nothing more. Of a frame to the monitor
//     the byte itself is found by writing its first bytes again, one more each time,
//     until a beginning is refused (an incomplete frame, which the monitor drops);
//     other devices (the 24C21 is one) are written nothing more, and their refusal
//     counts from the first data byte;
//   - any other answer is a fault of the bus. The bytes of a refused read are 0xFF.
// - Not every adapter can send a message of no bytes (i2c-designware sets
//   I2C_AQ_NO_ZERO_LEN, offers no I2C_FUNC_SMBUS_QUICK and answers such a message
//   EOPNOTSUPP). There every look at an address alone (the probe for the monitor, the
//   24C21's write cycle, the look after a refusal) is a read of one byte at the
//   address's read address instead (0x6F, 0xA1).
// - A bit-banging adapter makes its start whatever SDA reads, so with SDA held low
//   every address reads as acknowledged and every byte as 00. An address no device
//   may answer is read before the first transfer and then at most once a second; it
//   answering is a bus fault, and while it does, it is read before every transfer.
//   A transfer that a line stuck low could have faked (every byte acknowledged and
//   every byte read 00) is confirmed so at once, before anyone is told it was done.
// - It sends a message as given, so a check byte over the acknowledged bytes is the
//   XOR of every byte before it: what the monitor acknowledges in full.
// - It stops at the first byte not acknowledged, whatever the message asked.
// - It cannot clock the lead steps of the 24C21 transfers, nor pause between the
//   address and the rest of a transfer: such a pause is waited after the transfer.
#include "link/kernel_transport.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "bus/recording_i2c_dev_file.h"
#include "process/clock.h"

namespace i2c {

namespace {

// The kernel's fault codes of an I2C transfer, by kind.
Fault fault_of_errno(int err) {
    switch (err) {
    case EAGAIN: return fault_of(FaultKind::LostBus);
    case ETIMEDOUT: return fault_of(FaultKind::TimedOut);
    case EBUSY: return fault_of(FaultKind::Busy);
    case EOPNOTSUPP: return fault_of(FaultKind::Unsupported);
    default: return fault_of(FaultKind::Adapter, std::strerror(err));
    }
}

// The answers that mean a device refused something (its address or a byte).
bool refusal(int err) { return err == ENXIO || err == EREMOTEIO || err == EIO; }


// A transfer of one write of no bytes: a look at an address alone.
bool address_only(std::span<const Message> msgs) {
    return msgs.size() == 1 && !(msgs[0].address & 1) && msgs[0].len == 0;
}

// What a stuck data line on a bit-banging adapter would have made of the transfer
// too: every byte read 00 (and, as it went through, everything acknowledged).
bool could_be_faked(std::span<const Message> msgs) {
    for (const Message& m : msgs)
        if (m.address & 1)
            for (int k = 0; k < m.len; ++k)
                if (m.data[k] != 0) return false;
    return true;
}

// Every byte of a message that went through, as the kernel reports it.
void read_done(Message& m) {
    m.address_acked = true;
    if (m.address & 1)
        m.acked.clear();
    else
        m.acked.assign(static_cast<size_t>(m.len), true);
}

}  // namespace

KernelTransport::KernelTransport(std::string device, std::unique_ptr<bus::I2cDevFile> file, std::string problem,
                     std::string open_problem)
    : device_(std::move(device)),
      owned_(std::move(file)),
      file_(owned_.get()),
      problem_(std::move(problem)),
      open_problem_(std::move(open_problem)) {
    if (!file_ && problem_.empty()) problem_ = "no I2C adapter " + device_;
    if (!file_ && open_problem_.empty()) open_problem_ = problem_ + "\n";
}

KernelTransport::KernelTransport(std::string device, bus::I2cDevFile& file) : device_(std::move(device)), file_(&file) {}

// What one call of transfer() made, for the hook once the reading is known.
struct KernelTransport::Made {
    std::vector<Message> msgs;
    int err = 0;
    bool check = false;
    int64_t start_ns = 0, end_ns = 0;
};

int KernelTransport::rdwr(std::span<Message> msgs, bool check) {
    i2c_msg list[I2C_RDWR_IOCTL_MAX_MSGS];
    for (size_t i = 0; i < msgs.size(); ++i) {
        const Message& m = msgs[i];
        list[i].addr = static_cast<__u16>(m.address >> 1);
        list[i].flags = (m.address & 1) ? I2C_M_RD : 0;
        list[i].len = static_cast<__u16>(m.len);
        list[i].buf = m.data;
    }
    i2c_rdwr_ioctl_data data{list, static_cast<__u32>(msgs.size())};
    const int64_t t0 = platform::clock().now_ns();
    const int err = file_->rdwr(&data);
    if (made_) made_->push_back({std::vector<Message>(msgs.begin(), msgs.end()), err, check, t0,
                                   platform::clock().now_ns()});
    return err;
}

void KernelTransport::learn() {
    if (learnt_) return;
    learnt_ = true;
    unsigned long mask = 0;
    if (file_->funcs(&mask) != 0) return;
    funcs_ = mask;
    zero_len_ = (mask & I2C_FUNC_SMBUS_QUICK) != 0;
}

Transport::Probes KernelTransport::probes() {
    if (!file_ || !problem_.empty()) return {};
    learn();
    return {zero_len_, (funcs_ & I2C_FUNC_SMBUS_READ_BYTE) != 0};
}

int KernelTransport::probe(uint8_t address, bool check, Message* msg) {
    if (zero_len_) {
        *msg = write_msg(address, nullptr, 0);
        const int err = rdwr({msg, 1}, check);
        if (err != EOPNOTSUPP) return err;
        // The adapter has no messages of no bytes after all: read from now on.
        zero_len_ = false;
        made_->pop_back();
    }
    probe_byte_ = 0xFF;
    *msg = read_msg(address, &probe_byte_, 1, ReadAcks::Sequential);
    return rdwr({msg, 1}, check);
}

bool KernelTransport::refuses_length(bool read, int len) {
    std::vector<uint8_t> buf(static_cast<size_t>(len), 0);
    const auto addr = static_cast<uint8_t>(kReservedAddress << 1);
    Message m = read ? read_msg(addr, buf.data(), len, ReadAcks::Sequential) : write_msg(addr, buf.data(), len);
    return rdwr({&m, 1}, true) == EOPNOTSUPP;
}

int KernelTransport::carries(bool read, int len) {
    if (!file_ || !problem_.empty() || len <= 1) return len;
    const int d = read ? 1 : 0;
    if (limit_[d] > 0) return std::min(len, limit_[d]);
    if (len <= carried_[d]) return len;
    if (!refuses_length(read, len)) {
        carried_[d] = len;
        return len;
    }
    // Refused: a length limit only if a single byte goes (an adapter that refuses
    // every such message says nothing of lengths). Then the limit, by halves.
    if (carried_[d] < 1) {
        if (refuses_length(read, 1)) return len;
        carried_[d] = 1;
    }
    int lo = carried_[d], hi = len;
    while (hi - lo > 1) {
        const int mid = lo + (hi - lo) / 2;
        (refuses_length(read, mid) ? hi : lo) = mid;
    }
    carried_[d] = lo;
    limit_[d] = lo;
    return lo;
}

Fault KernelTransport::too_long(std::span<const Message> msgs) {
    for (const Message& m : msgs) {
        const bool read = m.address & 1;
        const int most = carries(read, m.len);
        if (most < m.len)
            return fault_of(FaultKind::Unsupported, "the adapter carries at most " + std::to_string(most) +
                                                        " bytes a message; the transfer needs " +
                                                        std::to_string(m.len));
    }
    return {};
}

Fault KernelTransport::check_bus(bool force) {
    const int64_t now = platform::clock().now_ns();
    if (!force && checked_ && now - checked_ns_ < kCheckEveryNs) return {};
    checked_ns_ = now;
    reserved_byte_ = 0xFF;
    Message m = read_msg(static_cast<uint8_t>(kReservedAddress << 1), &reserved_byte_, 1, ReadAcks::Sequential);
    const int err = rdwr({&m, 1}, true);
    // Refused, as it must be; an adapter that cannot make the read is not looked at
    // this way. Otherwise it is looked at again before the next transfer, until it is.
    checked_ = refusal(err) || err == EOPNOTSUPP;
    if (checked_) return {};
    if (err != 0) return fault_of_errno(err);
    read_done(m);
    made_->back().msgs[0] = m;
    return fault_of(FaultKind::EveryAddress);
}

int KernelTransport::find_refused_byte(Message& m) {
    for (int k = 1; k < m.len; ++k) {
        Message part = write_msg(m.address, m.data, k);
        const int err = rdwr({&part, 1}, true);
        Made& made = made_->back();
        if (err == 0) {
            read_done(made.msgs[0]);
            continue;
        }
        if (!refusal(err)) return 0;
        made.msgs[0].address_acked = true;
        made.msgs[0].acked.assign(static_cast<size_t>(k - 1), true);
        made.msgs[0].acked.push_back(false);
        return k;
    }
    return m.len;  // every beginning taken: the last byte
}

void KernelTransport::read_refusal(std::span<Message> msgs, int err) {
    Message& first = msgs[0];
    const bool read = first.address & 1;
    // A transfer that begins with a read or with a write of no bytes has nothing but
    // that address to refuse.
    bool address_refused = err == ENXIO || first.len == 0 || read;
    if (!address_refused) {
        Message look;
        const int perr = probe(static_cast<uint8_t>(first.address & 0xFE), true, &look);
        made_->back().msgs[0].address_acked = perr == 0;
        // An adapter that cannot make the look leaves it as the kernel's answer says
        // most often: the address taken, a byte refused.
        address_refused = refusal(perr);
    }
    int refused_at = 1;  // of the first message's bytes, counted from its address (0)
    if (!address_refused && !read && msgs.size() == 1 && first.to_monitor() && first.len > 1) {
        const int k = find_refused_byte(first);
        if (k > 0) refused_at = k;
    }
    for (size_t i = 0; i < msgs.size(); ++i) {
        Message& m = msgs[i];
        const bool taken = i == 0 && !address_refused;
        m.address_acked = taken;
        if (m.address & 1) {
            for (int k = 0; k < m.len; ++k) m.data[k] = 0xFF;
            m.acked.clear();
            continue;
        }
        m.acked.clear();
        if (taken) {
            m.acked.assign(static_cast<size_t>(refused_at - 1), true);
            m.acked.push_back(false);
        }
        if (!m.stop_at_nack) m.acked.resize(static_cast<size_t>(m.len), false);
    }
}

Result KernelTransport::transfer(Lead, std::span<Message> msgs) {
    // An adapter that cannot be used: every transfer is a bus fault, as on a port
    // that could not be opened.
    if (!file_ || !problem_.empty()) return Result::bus_fault(fault_of(FaultKind::NoAdapter, kNoAdapter));
    if (msgs.empty() || msgs.size() > I2C_RDWR_IOCTL_MAX_MSGS)
        return Result::bus_fault(
            fault_of(FaultKind::Unsupported, "a transfer of " + std::to_string(msgs.size()) + " messages"));
    int pause_ms = 0;
    for (Message& m : msgs) {
        if (!(m.address & 1) && m.check_over_acked && m.len > 0) {
            uint8_t x = m.address;
            for (int k = 0; k + 1 < m.len; ++k) x = static_cast<uint8_t>(x ^ m.data[k]);
            m.data[m.len - 1] = x;
        }
        pause_ms += m.pause_ms;
    }

    learn();
    std::vector<Made> made;
    made_ = &made;
    // A message longer than the adapter is known to carry is not sent.
    Fault fault;
    for (const Message& m : msgs)
        if (m.len > 1 && limit_[m.address & 1] > 0 && m.len > limit_[m.address & 1]) fault = too_long(msgs);
    if (!fault) fault = check_bus(false);
    size_t main = made.size();
    if (!fault) {
        // A look at an address alone is made as the adapter can make it.
        Message look;
        const bool look_only = address_only(msgs);
        const int err = look_only ? probe(msgs[0].address, false, &look) : rdwr(msgs, false);
        main = made.size() - 1;
        if (err == 0) {
            for (Message& m : msgs) read_done(m);
            if (pause_ms > 0) platform::delay_ms(static_cast<unsigned>(pause_ms));
            // A line stuck low since the last look could have made this up.
            if (could_be_faked(look_only ? std::span<const Message>(&look, 1) : std::span<const Message>(msgs)))
                fault = check_bus(true);
        } else {
            if (refusal(err)) {
                read_refusal(msgs, err);
            } else {
                // A message too long for the adapter: its limit is the reason.
                if (err == EOPNOTSUPP) fault = too_long(msgs);
                if (!fault) fault = fault_of_errno(err);
            }
            if (pause_ms > 0) platform::delay_ms(static_cast<unsigned>(pause_ms));
        }
        if (fault) {
            for (Message& m : made[main].msgs) {
                m.address_acked = false;
                m.acked.clear();
            }
        } else if (look_only) {
            read_done(made[main].msgs[0]);
            made[main].msgs[0].address_acked = msgs[0].address_acked;
            if (!msgs[0].address_acked) made[main].msgs[0].acked.clear();
        } else {
            made[main].msgs.assign(msgs.begin(), msgs.end());
        }
    }
    made_ = nullptr;
    if (on_transaction_)
        for (const Made& m : made) on_transaction_({m.msgs, m.err, m.check, m.start_ns, m.end_ns});
    return fault ? Result::bus_fault(std::move(fault)) : answer_of(msgs);
}

void KernelTransport::record_to(bus::RecordingI2cDevFile& rec) {
    on_transaction([&rec](const KernelTransaction& k) {
        for (size_t i = 0; i < k.msgs.size(); ++i) {
            const Message& m = k.msgs[i];
            const bool read = m.address & 1;
            bus::Transfer t;
            t.start_ns = k.start_ns;
            t.end_ns = k.end_ns;
            t.repeated_start = i > 0;
            t.address = m.address;
            t.address_acked = m.address_acked;
            t.stopped = i + 1 == k.msgs.size();
            t.check = k.check;
            if (read && k.err == 0) {
                // The adapter acknowledges every byte it reads but the last.
                for (int b = 0; b < m.len; ++b) {
                    t.bytes.push_back(m.data[b]);
                    t.acked.push_back(b + 1 < m.len);
                }
            } else if (!read) {
                // The message as given; the kernel gave it up at its first byte not
                // acknowledged, so every byte from there on is marked.
                for (int b = 0; b < m.len; ++b) {
                    t.bytes.push_back(m.data[b]);
                    t.acked.push_back(static_cast<size_t>(b) < m.acked.size() && m.acked[static_cast<size_t>(b)]);
                }
            }
            if (k.check)
                t.note = (m.address >> 1) == kReservedAddress
                             ? "bus check (no device may answer here)"
                             : "finding the byte refused";
            if (k.err != 0 && t.stopped)
                t.note += (t.note.empty() ? "" : ", ") + std::string("the adapter answered: ") + std::strerror(k.err);
            rec.transfer(std::move(t));
        }
    });
}

}  // namespace i2c
