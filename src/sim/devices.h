// The devices on the simulated bus. They see bytes only: a start with the address
// byte, bytes written, bytes read, the master's acknowledge, the end of the transfer.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "bus/window.h"
#include "sim/sim.h"

namespace sim {

// Everything the simulated monitor remembers; also what the state file holds.
struct MonitorMemory {
    std::array<std::array<uint8_t, 256>, 4> eeprom{};  // blocks 0xA8, 0xAA, 0xAC, 0xAE
    std::array<uint8_t, 256> chip8c{};
    std::array<uint8_t, 256> chip88{};
    std::array<uint8_t, 256> ram{};
    std::array<uint8_t, 128> ddc{};  // the 24C21
    std::array<int, 256> values{};   // -1: never set
    bool adjust_mode = false;
    bool user_modes_erased = false;
    int eeprom_erase_count = 0;
    int degauss_count = 0;
    bool tv_mode = false;
    bool full_scan = false;
    bool mode_info = false;

    MonitorMemory();
    // The 256 registers of an internal device address, or nullptr for none.
    std::array<uint8_t, 256>* block(uint8_t dev);
    const std::array<uint8_t, 256>* block(uint8_t dev) const;
};

class I2cDevice {
public:
    virtual ~I2cDevice() = default;
    virtual bool start(uint8_t address) = 0;
    virtual bool write(uint8_t byte) = 0;
    virtual uint8_t read() = 0;
    virtual void master_ack(bool) {}
    // End of the transfer: at the stop (stopped) or at a repeated start.
    virtual void end(bool stopped) = 0;
};

// The monitor's microcontroller at 0x6E/0x6F.
class MonitorMcu final : public I2cDevice {
public:
    MonitorMcu(MonitorMemory& mem, const Faults& faults, bus::Window<MonitorFrame>& frames,
               bus::Window<SaveEvent>& saves)
        : mem_(mem), faults_(faults), frames_(frames), saves_(saves) {}
    bool start(uint8_t address) override;
    bool write(uint8_t byte) override;
    uint8_t read() override;
    void end(bool stopped) override;

private:
    void take_frame(int64_t now);
    void apply_set_value(int64_t now, uint8_t code, uint8_t value);

    MonitorMemory& mem_;
    const Faults& faults_;
    bus::Window<MonitorFrame>& frames_;
    bus::Window<SaveEvent>& saves_;

    bool reading_ = false;
    std::vector<uint8_t> bytes_;  // the write frame so far, address first
    // The read that a request prepared.
    enum class Source { None, Memory, Ram };
    Source pending_ = Source::None;
    uint8_t pending_dev_ = 0;
    uint8_t pending_pos_ = 0;
    int64_t ready_ns_ = 0;
    Source serving_ = Source::None;
    uint8_t serve_dev_ = 0;
    uint8_t serve_pos_ = 0;
};

// The 24C21 DDC EEPROM at 0xA0/0xA1: 128 bytes, 8-byte write pages. A write takes
// effect at its stop; then the chip is busy with its write cycle and refuses its
// address until the cycle is over. Bytes past the end of a page wrap to its start.
class Ddc2421 final : public I2cDevice {
public:
    static constexpr int kDefaultWriteCycleMs = 5;
    explicit Ddc2421(MonitorMemory& mem) : mem_(mem) {}
    void set_write_cycle_ns(int64_t ns) { write_cycle_ns_ = ns; }
    bool start(uint8_t address) override;
    bool write(uint8_t byte) override;
    uint8_t read() override;
    void end(bool stopped) override;
    bool busy(int64_t now) const { return now < busy_until_; }

private:
    MonitorMemory& mem_;
    uint8_t pointer_ = 0;
    bool selected_ = false;
    bool have_word_address_ = false;
    std::vector<std::pair<uint8_t, uint8_t>> pending_;  // address, data: written at the stop
    int64_t busy_until_ = 0;
    int64_t write_cycle_ns_ = kDefaultWriteCycleMs * 1000000LL;
};

}  // namespace sim
