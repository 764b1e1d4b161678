// The simulated monitor's microcontroller, its chips and memories, and the 24C21.
#include "sim/devices.h"

#include "bus/frame.h"
#include "process/clock.h"

namespace sim {

using bus::FrameInfo;
using bus::code_name;
using bus::describe_frame;

namespace {
constexpr int64_t kMs = 1000000;
constexpr int64_t kReadReadyNs = 50 * kMs;
constexpr int64_t kSlowReadReadyNs = 200 * kMs;
}  // namespace

MonitorMemory::MonitorMemory() {
    for (auto& b : eeprom) b.fill(0xFF);
    for (int i = 0; i < 256; ++i) ram[i] = static_cast<uint8_t>(i ^ 0x5A);
    ddc.fill(0xFF);
    values.fill(-1);
}

std::array<uint8_t, 256>* MonitorMemory::block(uint8_t dev) {
    switch (dev) {
    case 0xA8: return &eeprom[0];
    case 0xAA: return &eeprom[1];
    case 0xAC: return &eeprom[2];
    case 0xAE: return &eeprom[3];
    case 0x8C: return &chip8c;
    case 0x88: return &chip88;
    default: return nullptr;
    }
}

const std::array<uint8_t, 256>* MonitorMemory::block(uint8_t dev) const {
    return const_cast<MonitorMemory*>(this)->block(dev);
}

// ---- the microcontroller

bool MonitorMcu::start(uint8_t address) {
    reading_ = (address & 1) != 0;
    bytes_.clear();
    if (reading_) {
        const int64_t now = platform::clock().now_ns();
        serving_ = Source::None;
        if (pending_ != Source::None && now >= ready_ns_) {
            // The prepared data goes out in this transfer; a read begun too early
            // gets 0xFF bytes, as from a microcontroller still busy fetching them.
            serving_ = pending_;
            serve_dev_ = pending_dev_;
            serve_pos_ = pending_pos_;
            pending_ = Source::None;
        }
        return true;
    }
    bytes_.push_back(address);
    return faults_.nack_byte != 0;
}

bool MonitorMcu::write(uint8_t byte) {
    if (reading_) return false;
    bytes_.push_back(byte);
    return faults_.nack_byte != static_cast<int>(bytes_.size()) - 1;
}

uint8_t MonitorMcu::read() {
    switch (serving_) {
    case Source::Memory: {
        const auto* blk = mem_.block(serve_dev_);
        const uint8_t v = blk ? (*blk)[serve_pos_] : 0xFF;
        ++serve_pos_;  // wraps within the block
        return v;
    }
    case Source::Ram: return mem_.ram[serve_pos_++];
    case Source::None: break;
    }
    return 0xFF;
}

void MonitorMcu::end(bool stopped) {
    const int64_t now = platform::clock().now_ns();
    if (reading_) {
        serving_ = Source::None;
        reading_ = false;
        return;
    }
    if (bytes_.size() <= 1) {  // the address alone: a presence probe
        bytes_.clear();
        return;
    }
    if (stopped) {
        take_frame(now);
    } else {
        MonitorFrame f;
        f.time_ns = now;
        f.bytes = bytes_;
        f.valid = false;
        f.meaning = describe_frame(bytes_).meaning;
        f.problem = "no stop (repeated start)";
        frames_.push_back(std::move(f));
    }
    bytes_.clear();
}

void MonitorMcu::apply_set_value(int64_t now, uint8_t code, uint8_t value) {
    mem_.values[code] = value;
    switch (code) {
    case 0xE0: mem_.adjust_mode = true; break;
    case 0xE2: mem_.adjust_mode = false; break;
    case 0x38:
        if (value == 0x5D) mem_.adjust_mode = true;
        break;
    case 0xE4:
        if (value == 1) mem_.user_modes_erased = true;
        if (value == 0) {
            for (auto& b : mem_.eeprom) b.fill(0xFF);
            ++mem_.eeprom_erase_count;
        }
        break;
    case 0x00: ++mem_.degauss_count; break;
    case 0x66: mem_.tv_mode = value != 0; break;
    case 0xE1:
        if (value == 1) mem_.full_scan = true;
        break;
    case 0x04:
        if (value == 0) mem_.full_scan = false;
        break;
    case 0xE3: mem_.mode_info = value != 0; break;
    case 0xEA:
    case 0xEB:
    case 0xEC: {
        SaveEvent e;
        e.time_ns = now;
        e.code = code;
        e.value = value;
        e.values.assign(mem_.values.begin(), mem_.values.end());
        saves_.push_back(std::move(e));
        break;
    }
    default: break;
    }
}

void MonitorMcu::take_frame(int64_t now) {
    const FrameInfo info = describe_frame(bytes_);
    MonitorFrame f;
    f.time_ns = now;
    f.bytes = bytes_;
    f.valid = info.valid;
    f.meaning = info.meaning;
    f.problem = info.problem;
    if (info.valid) {
        const uint8_t* p = bytes_.data() + 4;
        const size_t pn = bytes_.size() - 5;
        const uint8_t code = p[0];
        if (code == 0xE8 && pn >= 3) {
            const size_t data = pn - 3;
            auto* blk = mem_.block(p[1]);
            if (!blk) {
                f.problem = "no such device, ignored";
            } else if (data != 1 && data != 16) {
                f.problem = "a device write carries 1 or 16 bytes, ignored";
            } else {
                uint8_t reg = p[2];
                for (size_t i = 0; i < data; ++i) (*blk)[reg++] = p[3 + i];
            }
        } else if (code == 0xE7 && pn == 3) {
            pending_ = Source::Memory;
            pending_dev_ = p[1];
            pending_pos_ = p[2];
            ready_ns_ = now + (faults_.slow ? kSlowReadReadyNs : kReadReadyNs);
        } else if (code == 0xE6 && pn == 3) {
            pending_ = Source::Ram;
            pending_pos_ = p[1];
            ready_ns_ = now + (faults_.slow ? kSlowReadReadyNs : kReadReadyNs);
        } else if (pn == 3) {
            apply_set_value(now, code, p[2]);
        }
    }
    frames_.push_back(std::move(f));
}

// ---- the 24C21

bool Ddc2421::start(uint8_t address) {
    pending_.clear();
    have_word_address_ = false;
    selected_ = !busy(platform::clock().now_ns());
    (void)address;
    return selected_;
}

bool Ddc2421::write(uint8_t byte) {
    if (!selected_) return false;
    if (!have_word_address_) {
        pointer_ = byte & 0x7F;
        have_word_address_ = true;
        return true;
    }
    pending_.emplace_back(pointer_, byte);
    pointer_ = static_cast<uint8_t>((pointer_ & 0x78) | ((pointer_ + 1) & 0x07));  // wraps in the page
    return true;
}

uint8_t Ddc2421::read() {
    if (!selected_) return 0xFF;
    const uint8_t v = mem_.ddc[pointer_];
    pointer_ = (pointer_ + 1) & 0x7F;
    return v;
}

void Ddc2421::end(bool stopped) {
    // The write cycle starts at the stop; a repeated start leaves nothing written.
    if (stopped && selected_ && !pending_.empty()) {
        for (auto [a, v] : pending_) mem_.ddc[a] = v;
        busy_until_ = platform::clock().now_ns() + write_cycle_ns_;
    }
    pending_.clear();
    selected_ = false;
}

}  // namespace sim
