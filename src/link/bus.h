// The link's transaction-level seam: every frame and every 24C21 transfer is one
// transaction of messages (a repeated start between them, one stop at the end),
// each answering which bytes were acknowledged. Two kinds of bus carry them: the
// bit-banged master on the port lines (the parallel-port device or the simulated
// monitor) and an I2C adapter of the kernel (/dev/i2c-N). The screens do not know
// which one is in use.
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
// What the answers of the messages come to: acknowledged, or refused at the first
// byte not acknowledged (counted from the first address, 0; a write given up at a
// refused byte has no answers for the bytes after it).
bus::Result answer_of(std::span<const Message> msgs);

// The result of a transaction and the program's own words for it.
using bus::Result;

class Bus {
public:
    virtual ~Bus() = default;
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
    // One transaction: acknowledged, refused at a byte, or a bus fault with why the
    // bus could not be used for it (a line held low, an adapter that failed). The
    // bit-banged master says "SDA held low", "SCL held low" or "no adapter on the
    // port" (both lines low).
    virtual Result transfer(Lead lead, std::span<Message> msgs) = 0;
};

// The bit-banged master on the port lines of the port in use.
class BitBangBus final : public Bus {
public:
    // The fault of a port where both lines read low (no adapter, no pull-ups, an
    // unpowered monitor, or a port that could not be opened).
    static constexpr const char* kNoAdapter = "no adapter on the port";
    // On the program's adapter, or on one of the caller's.
    explicit BitBangBus(std::string name = "parallel port");
    BitBangBus(std::string name, Adapter& adapter) : name_(std::move(name)), adapter_(adapter) {}
    std::string name() const override { return name_; }
    std::string problem() const override;
    std::string open_problem() const override;
    std::string recording_problem() const override;
    bool port_lines() const override { return true; }
    Result transfer(Lead lead, std::span<Message> msgs) override;

private:
    std::string name_;
    Adapter& adapter_;
};

// The bus in use: the bit-banged master unless another is set.
Bus& bus();
void set_bus(Bus* b);

// What the link last learnt of the bus, for the bus panel.
bus::LinkState state();
// The reason of the last bus fault (or the missing adapter), empty when none.
std::string fault_reason();

// True when the operator gave up the latest transaction with Esc between its bytes
// (the bit-banged master looks only in transfers that run long, at a long unit):
// a tool then leaves the rest of its bus work.
bool given_up();

// One transaction on the bus in use, keeping the state above. After a bus fault
// nothing counts as acknowledged and the bytes read are 0xFF.
Result transfer(Lead lead, std::span<Message> msgs);

}  // namespace i2c
