// The I2C line decoder: looks at SCL and SDA at every port access and turns their
// changes into start, repeated start, stop, bits and acknowledges. It talks to the
// devices in bytes only, through a Target; without a target it only watches (the
// recording of a real port), reading every bit and acknowledge off the lines.
#pragma once
#include <cstdint>
#include <functional>

#include "bus/transfer.h"

namespace bus {

class ByteTarget {
public:
    virtual ~ByteTarget() = default;
    // A start (or repeated start) with this address byte; true to acknowledge it.
    virtual bool start(uint8_t address, bool repeated) = 0;
    // A byte the master wrote; true to acknowledge it.
    virtual bool write(uint8_t byte) = 0;
    // The next byte to shift out in a read transfer.
    virtual uint8_t read() = 0;
    // The master's acknowledge after a read byte (true = acknowledged, more wanted).
    virtual void master_ack(bool acked) = 0;
    // Stop condition.
    virtual void stop() = 0;
};

class LineDecoder {
public:
    explicit LineDecoder(ByteTarget* target = nullptr) : target_(target) {}

    // The levels seen now (true = high). Call at every port access, and again after
    // a change of drives_sda_low() so that the decoder sees the wire it made.
    void lines(bool scl, bool sda, int64_t t_ns);

    // Whether the addressed device pulls SDA low now (acknowledge or a 0 data bit).
    bool drives_sda_low() const { return drive_low_; }

    // Called with each transfer as it ends (at the next start or at the stop); the
    // transfer is the callee's to keep (the decoder starts a new one at the next start).
    std::function<void(Transfer&&)> on_transfer;

private:
    enum class State { Idle, Address, Write, SlaveAck, Read, MasterAck };

    void on_start(int64_t t);
    void on_stop(int64_t t);
    void on_rise(bool sda);
    void on_fall();
    void finish(int64_t t, bool stopped);
    void drive_read_bit();

    ByteTarget* target_;
    bool scl_ = true;
    bool sda_ = true;
    bool in_transfer_ = false;
    State state_ = State::Idle;
    int bits_ = 0;
    unsigned shift_ = 0;
    bool have_address_ = false;
    bool reading_ = false;
    bool target_reading_ = false;  // the target acknowledged a read and sends the bytes
    uint8_t out_byte_ = 0xFF;
    bool last_ack_ = false;
    bool drive_low_ = false;
    Transfer cur_;
};

}  // namespace bus
