#include "link/bus.h"

#include "link/i2c_master.h"
#include "platform/reset.h"

namespace i2c {

namespace {
BitBangBus default_bus;
Bus* current = nullptr;
State last_state = State::Ready;
std::string last_fault;

platform::StartValues start_values(last_state, last_fault);

bool to_monitor(const Message& m) { return (m.address & 0xFE) == 0x6E; }
}  // namespace

bool all_acked(std::span<const Message> msgs) {
    for (const Message& m : msgs) {
        if (!m.address_acked) return false;
        if (!(m.address & 1)) {
            if (static_cast<int>(m.acked.size()) != m.len) return false;
            for (bool a : m.acked)
                if (!a) return false;
        }
    }
    return true;
}

Bus& bus() { return current ? *current : default_bus; }

bool given_up() { return bus_cancelled(); }
void set_bus(Bus* b) { current = b; }

// Why the adapter could not be opened at all, or empty. (A recording that could not
// be written is no fault of the bus: problem() says that too, for the end.)
static std::string adapter_problem() {
    const std::string p = bus().open_problem();
    return p.substr(0, p.find('\n'));
}

State state() { return adapter_problem().empty() ? last_state : State::NoAdapter; }

std::string fault_reason() {
    const std::string p = adapter_problem();
    return p.empty() ? last_fault : p;
}

std::string transfer(Lead lead, std::span<Message> msgs) {
    std::string fault = bus().transfer(lead, msgs);
    if (!fault.empty()) {
        for (Message& m : msgs) {
            m.address_acked = false;
            m.acked.assign(m.acked.size(), false);
            if (m.address & 1)
                for (int i = 0; i < m.len; ++i) m.data[i] = 0xFF;
        }
        last_state = State::BusFault;
        last_fault = fault;
        return fault;
    }
    last_fault.clear();
    // The monitor's answer tells its state; a transfer to another device only says
    // that the bus works again.
    if (last_state == State::BusFault) last_state = State::Ready;
    for (const Message& m : msgs)
        if (to_monitor(m)) {
            last_state = m.address_acked ? State::Ready : State::MonitorSilent;
            break;
        }
    return fault;
}

}  // namespace i2c
