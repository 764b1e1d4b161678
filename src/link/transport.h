// The link's transport, its transaction-level seam: every frame and every 24C21
// transfer is one transaction of messages (a repeated start between them, one stop
// at the end), each answering which bytes were acknowledged. Two transports carry
// them onto the bus: the bit-banged master on the port lines (the parallel-port
// device or the simulated monitor) and an I2C adapter of the kernel (/dev/i2c-N).
// The screens do not know which one is in use. (The bus itself, its ports and
// device files and what it carried, is the bus layer's.)
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "bus/transfer.h"

namespace i2c {

struct Adapter;

// How a read message answers the bytes it receives.
enum class ReadAcks {
    // The monitor's read phase: SDA released before each byte, a short acknowledge
    // clock after every byte but the last, a short clock without acknowledge after
    // the last.
    Short,
    // The 24C21: a master acknowledge between bytes, none after the last (the stop
    // follows it at once).
    Sequential,
};

// Line steps that some 24C21 transfers take before their start, to bring a chip
// left in the middle of a transfer back to idle. Only a bus whose lines the program
// drives can take them; the kernel backend goes without.
enum class Lead {
    None,
    Stop,         // a stop condition first
    EightClocks,  // eight clock pulses with SDA released
    ClockPulse,   // one clock pulse, SCL held high 5 ms before it falls
};

struct Message {
    uint8_t address = 0;      // the address byte, read bit included
    uint8_t* data = nullptr;  // the bytes to write, or room for the bytes read
    int len = 0;
    // Writes: the last byte is the XOR of every byte before it that was
    // acknowledged, the address included (data[len - 1] is set to the byte sent).
    bool check_over_acked = false;
    // Writes: the rest of the message is given up at the first byte not
    // acknowledged.
    bool stop_at_nack = false;
    // Reads.
    ReadAcks acks = ReadAcks::Short;
    // A pause after the address byte: units of the bus timing unit, then ms.
    int pause_units = 0;
    int pause_ms = 0;

    // The answer. For a read, bytes the device did not send read as 0xFF.
    bool address_acked = false;
    std::vector<bool> acked;  // a write: per data byte that went out, acknowledged or not

    // Whether the message is for the monitor's microcontroller (0x6E, 0x6F to read).
    bool to_monitor() const { return (address & 0xFE) == 0x6E; }
};

inline Message write_msg(uint8_t address, uint8_t* data, int len) {
    Message m;
    m.address = address;
    m.data = data;
    m.len = len;
    return m;
}
inline Message read_msg(uint8_t address, uint8_t* data, int len, ReadAcks acks) {
    Message m;
    m.address = static_cast<uint8_t>(address | 1);
    m.data = data;
    m.len = len;
    m.acks = acks;
    return m;
}

// Every byte acknowledged: the address of each message and every byte written.
bool all_acked(std::span<const Message> msgs);
// What kept a transaction from being made, by kind: the notes, the bus panel, the
// journal and the command line choose their words from it.
enum class FaultKind {
    None,
    NoAdapter,     // nothing to carry the bus: both port lines low, or an adapter that cannot be used
    SdaLow,        // the port's SDA held low before a start
    SclLow,        // the port's SCL held low before a start
    EveryAddress,  // an address no device may answer acknowledged (SDA held low?)
    LostBus,       // the adapter lost the bus
    TimedOut,      // the adapter's transfer timed out
    Busy,          // the bus stayed busy
    Unsupported,   // the adapter cannot make this transfer
    Adapter,       // any other failure the adapter reported
};

// A fault of the bus: its kind and the reason in the operator's words ("SDA held
// low", "the transfer timed out (the clock held low?)"), without the device. No fault:
// kind None and no reason.
struct Fault {
    FaultKind kind = FaultKind::None;
    std::string reason;

    bool empty() const { return kind == FaultKind::None; }
    explicit operator bool() const { return !empty(); }
    bool operator==(const Fault&) const = default;
};

// The fault of a kind, worded as the program words it (for Adapter, give the reason).
Fault fault_of(FaultKind kind, std::string reason = {});

// What one transaction came to.
struct Result {
    enum class Outcome {
        kAcknowledged,  // every address and every byte written was acknowledged
        kRefused,       // a device left a byte unacknowledged (an address, or a byte written)
        kBusFault,      // the bus could not be used: nothing counts as acknowledged
    };
    Outcome outcome = Outcome::kAcknowledged;
    // kRefused: the first byte not acknowledged, counted over the whole transaction
    // from its first address byte (0), every message's address byte counted.
    int refused_byte = -1;
    // kBusFault: its kind and reason.
    Fault fault;

    static Result acknowledged() { return {}; }
    static Result refused(int byte) { return {Outcome::kRefused, byte, {}}; }
    static Result bus_fault(Fault f) { return {Outcome::kBusFault, -1, std::move(f)}; }

    bool ok() const { return outcome == Outcome::kAcknowledged; }
    bool refused() const { return outcome == Outcome::kRefused; }
    bool faulted() const { return outcome == Outcome::kBusFault; }
    bool operator==(const Result&) const = default;
};

// What the answers of the messages come to: acknowledged, or refused at the first
// byte not acknowledged (counted from the first address, 0; a write given up at a
// refused byte has no answers for the bytes after it).
Result answer_of(std::span<const Message> msgs);

class Transport {
public:
    virtual ~Transport() = default;
    // What carries the transfers, for the title and the bus panel:
    // "parallel port /dev/parport0", "kernel I2C adapter /dev/i2c-3", ...
    virtual std::string name() const = 0;
    // Why the bus cannot be used at all (no adapter), empty when it can.
    virtual std::string problem() const { return {}; }
    // When the adapter could not be opened at all: why (first line) and what puts
    // it right (second line), for the note at start. Empty when it was opened.
    virtual std::string open_problem() const { return {}; }
    // A recording of the bus (trace or VCD) that could no longer be written, or
    // empty while all is well.
    virtual std::string recording_problem() const { return {}; }
    // Whether the transfers are clocked on the program's own port lines (then the
    // lines can be looked at one by one).
    virtual bool port_lines() const { return false; }
    // Which probes of a bus scan the adapter offers, as the kernel's I2C_FUNCS tells
    // them: a write of no bytes (quick) and a read of one byte.
    struct Probes {
        bool quick = true;
        bool read_byte = true;
    };
    virtual Probes probes() { return {}; }
    // The longest message up to len bytes (a read when read) that the adapter
    // carries: len, or the adapter's limit when it is shorter (a USB bridge's). A
    // tool asks before it begins, so that it either sends what fits or refuses naming
    // the limit.
    virtual int carries(bool read, int len) {
        (void)read;
        return len;
    }
    // One transaction: acknowledged, refused at a byte, or a bus fault with why the
    // bus could not be used for it (a line held low, an adapter that failed); then
    // nothing counts as acknowledged. The bit-banged master finds SDA or SCL held
    // low, or both (no adapter).
    virtual Result transfer(Lead lead, std::span<Message> msgs) = 0;
    // As the program ends: a transfer cut short is ended and both lines are left
    // released. Only a bus whose lines the program drives has anything to do.
    virtual void let_go() {}
};

// The bit-banged master on the port lines of the port in use.
class BitBangTransport final : public Transport {
public:
    // On the program's adapter, or on one of the caller's.
    explicit BitBangTransport(std::string name = "parallel port");
    BitBangTransport(std::string name, Adapter& adapter) : name_(std::move(name)), adapter_(adapter) {}
    std::string name() const override { return name_; }
    std::string problem() const override;
    std::string open_problem() const override;
    std::string recording_problem() const override;
    bool port_lines() const override { return true; }
    Result transfer(Lead lead, std::span<Message> msgs) override;
    void let_go() override;

private:
    std::string name_;
    Adapter& adapter_;
};

// The transport in use: the bit-banged master unless another is set.
Transport& transport();
void set_transport(Transport* t);

// What the link last learnt of the bus, for the bus panel.
bus::LinkState state();
// The last bus fault (or the missing adapter: kind NoAdapter, the adapter's
// problem as the reason); no fault when none.
Fault fault();
// Its reason alone, empty when none.
std::string fault_reason();

// True when the operator gave up the latest transaction with Esc between its bytes
// (the bit-banged master looks only in transfers that run long, at a long unit):
// a tool then leaves the rest of its bus work.
bool given_up();

// One transaction on the bus in use, keeping the state above. After a bus fault
// nothing counts as acknowledged and the bytes read are 0xFF.
Result transfer(Lead lead, std::span<Message> msgs);

}  // namespace i2c
