// Port I/O of the parallel port: one-byte writes of the data register and reads of
// the status register, behind a backend (the Linux parport device or the simulator).
#pragma once
#include <cstdint>
#include <string>

namespace bus {

class Port {
public:
    virtual ~Port() = default;
    virtual void write_data(uint8_t value) = 0;
    virtual uint8_t read_status() = 0;
    // The I/O base address this backend answers at (the data register).
    virtual uint16_t base() const { return 0x378; }
    // Why the port cannot be used, or empty when it can (said once at the end).
    virtual std::string problem() const { return {}; }
    // A recording of the bus (trace or VCD) that could no longer be written, or empty
    // while all is well. Asking does not take it: problem() still says it at the end.
    virtual std::string recording_problem() const { return {}; }
    // When the port could not be opened at all: why (first line) and what puts it
    // right (second line), for the note at start. Empty when it was opened.
    virtual std::string open_problem() const { return {}; }
};

// A port that is not there: writes go nowhere, every read gives 0xFF, as an empty
// ISA port did.
class AbsentPort final : public Port {
public:
    explicit AbsentPort(std::string why = {}, std::string remedy = {})
        : why_(std::move(why)), remedy_(std::move(remedy)) {}
    void write_data(uint8_t) override {}
    uint8_t read_status() override { return 0xFF; }
    std::string problem() const override { return remedy_.empty() ? why_ : why_ + " (" + remedy_ + ")"; }
    std::string open_problem() const override { return why_.empty() ? why_ : why_ + "\n" + remedy_; }
private:
    std::string why_;
    std::string remedy_;
};

// The backend in use; an AbsentPort until one is set.
Port& port();
void set_port(Port* p);

// The base address of the first parallel port, from the backend in use.
uint16_t lpt1_base();

// Port I/O as the program sees it: the data register at the base, the status
// register at base + 1. Other addresses read 0xFF and ignore writes.
void outportb(uint16_t addr, uint8_t value);
uint8_t inportb(uint16_t addr);

}  // namespace bus
