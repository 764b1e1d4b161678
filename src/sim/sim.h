// The simulated monitor on a simulated bus: a port backend whose status register
// shows the wire levels that the master (through the inverting adapter) and the
// devices (the monitor's microcontroller at 0x6E/0x6F with the chips and EEPROM
// behind it, and the 24C21 at 0xA0/0xA1) produce. Every bit is decoded from the
// line levels; the devices see bytes only.
#pragma once
#include <cerrno>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "bus/i2c_dev_file.h"
#include "bus/port.h"
#include "bus/transfer.h"
#include "process/outcome.h"

namespace bus {
class BusRecorder;
}

namespace sim {

// A write frame to the monitor at 0x6E, as the microcontroller took it at its stop.
struct MonitorFrame {
    int64_t time_ns = 0;             // time of the stop
    std::vector<uint8_t> bytes;      // 6E 50 len 03 ... check, every byte clocked
    bool valid = false;              // source, length, opcode and check byte all right
    std::string meaning;             // for example "set value 0xE2 = 0x00"
    std::string problem;             // why it was ignored (bad frame, no stop), or a note; empty when taken
};

// A save command (0xEA, 0xEC, 0xEB n) with the values the monitor held then.
struct SaveEvent {
    int64_t time_ns = 0;
    uint8_t code = 0;
    uint8_t value = 0;
    std::vector<int> values;         // copy of value(code) for codes 0..255 (-1 never set)
};

struct Faults {
    bool absent = false;     // nothing acknowledges
    int nack_byte = -1;      // the monitor leaves byte N (0 = address) of every write frame unacknowledged
    bool stuck_sda = false;  // SDA held low
    bool stuck_scl = false;  // SCL held low
    bool stretch = false;    // a device holds SCL low for a while after every rise
    int64_t stretch_ns = 0;  // ... this long (stretch:MS); 0: a short while (20 us)
    bool slow = false;       // read data ready only 200 ms after the request
    bool no_2421 = false;    // the 24C21 is not fitted
};

// A fault as the command line names it: absent, nack:N, stuck-sda, stuck-scl, stretch,
// stretch:MS (1 to 1000 ms), slow, no-2421. Sets it in f and returns true; false (f unchanged) for an unknown kind.
bool parse_fault(const std::string& kind, Faults& f);

// How the kernel adapter of i2c_dev() answers: Linux adapters word a refusal
// differently, and not all of them look at SDA before a start.
struct KernelAdapter {
    int refused_address = ENXIO;   // a device that did not take its address
    int refused_byte = EREMOTEIO;  // a byte not acknowledged
    // A bit-banging adapter (i2c-algo-bit) makes its start whatever SDA reads: with
    // SDA held low every acknowledge reads as given and every byte read as 00. Other
    // adapters find the bus lost (EAGAIN).
    bool bit_banging = false;
    // Messages of no bytes (I2C_FUNC_SMBUS_QUICK offered). An adapter without them
    // (i2c-designware: I2C_AQ_NO_ZERO_LEN) answers such a message EOPNOTSUPP.
    bool zero_len = true;
    // A read of one byte offered (I2C_FUNC_SMBUS_READ_BYTE); plain I2C reads are
    // made either way.
    bool read_byte = true;
    // The longest message the adapter carries (a USB bridge's limit, which the kernel
    // checks before the transfer and answers EOPNOTSUPP); 0 for no limit.
    int max_len = 0;
};

class SimMonitor final : public bus::Port {
public:
    SimMonitor();
    ~SimMonitor() override;

    // Port backend.
    void write_data(uint8_t value) override;
    uint8_t read_status() override;
    // A trace or VCD file that could not be written (said once: here, or on stderr
    // when the monitor goes if nobody asked).
    std::string problem() const override;
    std::string recording_problem() const override;

    Faults faults;
    KernelAdapter adapter;

    // Contents. A fresh monitor: EEPROM 0xFF, chip registers 0, RAM a fixed pattern
    // (byte i = i XOR 0x5A), 24C21 0xFF.
    void set_eeprom(uint8_t dev, uint8_t reg, uint8_t value);   // dev 0xA8, 0xAA, 0xAC, 0xAE
    uint8_t eeprom(uint8_t dev, uint8_t reg) const;
    void set_chip(uint8_t dev, uint8_t reg, uint8_t value);     // dev 0x8C, 0x88
    uint8_t chip(uint8_t dev, uint8_t reg) const;
    void set_ddc(uint8_t addr, uint8_t value);                 // 24C21, 0..127
    // The 24C21's write cycle: how long it refuses its address after the stop of a
    // write (kMinDdcCycleMs to kMaxDdcCycleMs, 5 ms unless set; out of range is
    // taken as the nearest end).
    static constexpr int kMinDdcCycleMs = 3;
    static constexpr int kMaxDdcCycleMs = 10;
    void set_ddc_write_cycle_ms(int ms);
    uint8_t ddc(uint8_t addr) const;
    uint8_t ram(uint8_t offset) const;
    void set_ram(uint8_t offset, uint8_t value);

    // What the monitor keeps.
    int value(uint8_t code) const;   // last value set with this set-value code, -1 never
    bool adjust_mode() const;        // on after 0xE0 (and 0x38 with 0x5D), off after 0xE2
    bool user_modes_erased() const;  // 0xE4 1
    int eeprom_erase_count() const;  // 0xE4 0
    int degauss_count() const;       // 0x00
    bool tv_mode() const;            // 0x66
    bool full_scan() const;          // 0xE1 1 on, 0x04 0 off
    bool mode_info() const;          // 0xE3
    const std::deque<SaveEvent>& saves() const;

    // What crossed the bus: the most recent transfers, write frames to 0x6E and save
    // commands, oldest first (a bounded window each; the trace has them all).
    static constexpr size_t kRecentFrames = 1024;
    static constexpr size_t kRecentSaves = 64;
    const std::deque<bus::Transfer>& transfers() const;
    const std::deque<MonitorFrame>& frames() const;
    // The recorder behind them (the window, its count, the trace's time origin).
    const bus::BusRecorder& recorder() const;
    void clear_log();                                  // forget transfers and frames

    // Recording: a line of text per transfer, and every line level with its time,
    // streamed to the files. The reason when the file cannot be made or written. An
    // empty path ends the recording.
    platform::Outcome<> trace_to(const std::string& path);
    platform::Outcome<> vcd_to(const std::string& path);

    // Memories and kept values to and from a JSON file (written atomically), or the
    // reason they could not be; a state that cannot be read leaves the monitor as it was.
    platform::Outcome<> load_state(const std::string& path);
    platform::Outcome<> save_state(const std::string& path) const;

    // A stand-in for the i2c-dev file of a kernel I2C adapter on this bus: the
    // message lists of I2C_RDWR reach the same devices, byte by byte, as the kernel
    // would clock them (it stops at the first byte not acknowledged and reports a
    // refusal as adapter says). No line levels go
    // to the VCD; the trace gets its lines.
    bus::I2cDevFile& i2c_dev();

    // Wire levels now (true = high).
    bool scl() const;
    bool sda() const;

private:
    struct Impl;
    class DevFile;
    std::unique_ptr<Impl> impl_;
    std::unique_ptr<DevFile> dev_file_;
};

}  // namespace sim
