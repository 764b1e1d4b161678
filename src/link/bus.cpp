// The bus in use, and what the link last learnt of it.
#include "link/bus.h"

#include "link/i2c_master.h"
#include "platform/reset.h"

namespace i2c {

namespace {
BitBangBus default_bus;
Bus* current = nullptr;
bus::LinkState last_state = bus::LinkState::kReady;
std::string last_fault;

platform::StartValues start_values(last_state, last_fault);

bool to_monitor(const Message& m) { return (m.address & 0xFE) == 0x6E; }
}  // namespace

bus::Result answer_of(std::span<const Message> msgs) {
    int byte = 0;
    for (const Message& m : msgs) {
        if (!m.address_acked) return bus::Result::refused(byte);
        ++byte;
        if (m.address & 1) continue;
        for (int i = 0; i < m.len; ++i, ++byte)
            if (static_cast<size_t>(i) >= m.acked.size() || !m.acked[static_cast<size_t>(i)])
                return bus::Result::refused(byte);
    }
    return bus::Result::acknowledged();
}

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

bus::LinkState state() { return adapter_problem().empty() ? last_state : bus::LinkState::kNoAdapter; }

std::string fault_reason() {
    const std::string p = adapter_problem();
    return p.empty() ? last_fault : p;
}

Result transfer(Lead lead, std::span<Message> msgs) {
    Result r = bus().transfer(lead, msgs);
    if (r.fault()) {
        for (Message& m : msgs) {
            m.address_acked = false;
            m.acked.assign(m.acked.size(), false);
            if (m.address & 1)
                for (int i = 0; i < m.len; ++i) m.data[i] = 0xFF;
        }
        last_state = bus::LinkState::kBusFault;
        last_fault = r.reason;
        return r;
    }
    last_fault.clear();
    // The monitor's answer tells its state; a transfer to another device only says
    // that the bus works again.
    if (last_state == bus::LinkState::kBusFault) last_state = bus::LinkState::kReady;
    for (const Message& m : msgs)
        if (to_monitor(m)) {
            last_state = m.address_acked ? bus::LinkState::kReady : bus::LinkState::kNotAnswering;
            break;
        }
    return r;
}

}  // namespace i2c
