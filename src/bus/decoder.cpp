// The line decoder's state machine: line levels in, starts, stops, bits and
// acknowledges out, bytes to the target.
#include "bus/decoder.h"

#include <utility>

namespace bus {

void LineDecoder::lines(bool scl, bool sda, int64_t t_ns) {
    const bool scl_changed = scl != scl_;
    const bool sda_changed = sda != sda_;
    if (!scl_changed && !sda_changed) return;
    // A clock edge is taken first; a data change then counts as a condition only
    // when the clock is high.
    if (scl_changed) {
        scl_ = scl;
        if (scl)
            on_rise(sda_);
        else
            on_fall();
    }
    if (sda_changed) {
        sda_ = sda;
        if (scl_) {
            if (!sda)
                on_start(t_ns);
            else
                on_stop(t_ns);
        }
    }
}

void LineDecoder::on_start(int64_t t) {
    const bool repeated = in_transfer_;
    if (in_transfer_) finish(t, false);
    in_transfer_ = true;
    cur_ = Transfer{};
    cur_.start_ns = t;
    cur_.repeated_start = repeated;
    state_ = State::Address;
    bits_ = 0;
    shift_ = 0;
    have_address_ = false;
    reading_ = false;
    target_reading_ = false;
    drive_low_ = false;
}

void LineDecoder::on_stop(int64_t t) {
    drive_low_ = false;
    if (!in_transfer_) return;
    if (target_) target_->stop();
    finish(t, true);
    in_transfer_ = false;
    state_ = State::Idle;
}

void LineDecoder::finish(int64_t t, bool stopped) {
    cur_.end_ns = t;
    cur_.stopped = stopped;
    while (cur_.acked.size() < cur_.bytes.size()) cur_.acked.push_back(false);
    if (on_transfer) on_transfer(std::move(cur_));
}

void LineDecoder::on_rise(bool sda) {
    switch (state_) {
    case State::Address:
    case State::Write:
    case State::Read:
        if (bits_ < 8) {
            shift_ = (shift_ << 1) | (sda ? 1u : 0u);
            ++bits_;
        }
        break;
    case State::SlaveAck:
        last_ack_ = !sda;
        if (!have_address_)
            cur_.address_acked = last_ack_;
        else
            cur_.acked.push_back(last_ack_);
        break;
    case State::MasterAck:
        last_ack_ = !sda;
        cur_.acked.push_back(last_ack_);
        break;
    case State::Idle:
        break;
    }
}

void LineDecoder::drive_read_bit() {
    drive_low_ = target_reading_ && !((out_byte_ >> (7 - bits_)) & 1);
}

void LineDecoder::on_fall() {
    switch (state_) {
    case State::Address:
    case State::Write:
        if (bits_ == 8) {
            const uint8_t byte = static_cast<uint8_t>(shift_);
            bool ack = false;
            if (state_ == State::Address) {
                cur_.address = byte;
                reading_ = (byte & 1) != 0;
                if (target_) ack = target_->start(byte, cur_.repeated_start);
                target_reading_ = reading_ && ack;
            } else {
                cur_.bytes.push_back(byte);
                if (target_) ack = target_->write(byte);
            }
            drive_low_ = ack;
            state_ = State::SlaveAck;
        }
        break;
    case State::SlaveAck:
        drive_low_ = false;
        bits_ = 0;
        shift_ = 0;
        if (!have_address_) {
            have_address_ = true;
            if (reading_) {
                state_ = State::Read;
                out_byte_ = target_reading_ ? target_->read() : 0xFF;
                drive_read_bit();
                break;
            }
        }
        state_ = State::Write;
        break;
    case State::Read:
        if (bits_ == 8) {
            cur_.bytes.push_back(static_cast<uint8_t>(shift_));
            drive_low_ = false;
            state_ = State::MasterAck;
        } else {
            drive_read_bit();
        }
        break;
    case State::MasterAck:
        if (target_reading_) {
            target_->master_ack(last_ack_);
            // After a missing acknowledge the device lets go of the bus.
            if (!last_ack_) target_reading_ = false;
        }
        bits_ = 0;
        shift_ = 0;
        state_ = State::Read;
        out_byte_ = target_reading_ ? target_->read() : 0xFF;
        drive_read_bit();
        break;
    case State::Idle:
        break;
    }
}

}  // namespace bus
