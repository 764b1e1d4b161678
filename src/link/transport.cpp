// The transport in use, and what the link last learnt of the bus through it.
#include "link/transport.h"

#include "link/i2c_master.h"
#include "process/reset.h"

namespace i2c {

namespace {
// Routes transfers to the transport in use and remembers what the latest one showed of the bus.
// Transfers pass through transfer(), which updates last_state and last_fault; state() and fault()
// report these unless the adapter could not be opened, which takes precedence. The acknowledgement
// helpers work only from the flags in the messages.
BitBangTransport default_transport;
Transport* current = nullptr;
bus::LinkState last_state = bus::LinkState::kReady;
Fault last_fault;

platform::StartValues transport_start_values(current, last_state, last_fault);

}  // namespace

// Numbers bytes across all messages, addresses included, and stops at the first one refused. In a
// single three-byte write whose second data byte is refused, the address is 0 and the answer is
// refused(2). A read adds only its address to the count.
Result answer_of(std::span<const Message> msgs) {
    int byte = 0;
    for (const Message& m : msgs) {
        if (!m.address_acked) return Result::refused(byte);
        ++byte;
        if (m.address & 1) continue;
        for (int i = 0; i < m.len; ++i, ++byte)
            if (static_cast<size_t>(i) >= m.acked.size() || !m.acked[static_cast<size_t>(i)])
                return Result::refused(byte);
    }
    return Result::acknowledged();
}

bool all_acked(std::span<const Message> msgs) {
    for (const Message& m : msgs) {
        if (!m.address_acked) return false;
        if (!(m.address & 1)) {
            // A list shorter than the message means bytes that were never acknowledged, so the
            // size is checked before the flags.
            if (static_cast<int>(m.acked.size()) != m.len) return false;
            for (bool a : m.acked)
                if (!a) return false;
        }
    }
    return true;
}

Fault fault_of(FaultKind kind, std::string reason) {
    if (!reason.empty() || kind == FaultKind::None) return {kind, std::move(reason)};
    switch (kind) {
    case FaultKind::None: break;
    case FaultKind::NoAdapter: reason = "no adapter on the port"; break;
    case FaultKind::SdaLow: reason = "SDA held low"; break;
    case FaultKind::SclLow: reason = "SCL held low"; break;
    case FaultKind::EveryAddress: reason = "every address answers (SDA held low?)"; break;
    case FaultKind::LostBus: reason = "the adapter lost the bus (a line held low?)"; break;
    case FaultKind::TimedOut: reason = "the transfer timed out (the clock held low?)"; break;
    case FaultKind::Busy: reason = "the bus stayed busy"; break;
    case FaultKind::Unsupported: reason = "the adapter cannot make this transfer"; break;
    case FaultKind::Adapter: reason = "the adapter failed"; break;
    }
    return {kind, std::move(reason)};
}

Transport& transport() { return current ? *current : default_transport; }

bool given_up() { return bus_cancelled(); }
// Only the pointer is kept, so the transport must outlive its use here; null returns to the
// default one.
void set_transport(Transport* t) { current = t; }

// Why the adapter could not be opened at all, or empty. (A recording that could not
// be written is no fault of the bus: problem() says that too, for the end.)
static std::string adapter_problem() {
    const std::string p = transport().open_problem();
    return p.substr(0, p.find('\n'));
}

bus::LinkState state() { return adapter_problem().empty() ? last_state : bus::LinkState::kNoAdapter; }

Fault fault() {
    std::string p = adapter_problem();
    return p.empty() ? last_fault : Fault{FaultKind::NoAdapter, std::move(p)};
}

std::string fault_reason() { return fault().reason; }

Result transfer(Lead lead, std::span<Message> msgs) {
    Result r = transport().transfer(lead, msgs);
    if (r.faulted()) {
        // After a fault no acknowledgement counts and read buffers become 0xFF, so callers cannot
        // take partial data for an answer.
        for (Message& m : msgs) {
            m.address_acked = false;
            m.acked.assign(m.acked.size(), false);
            if (m.address & 1)
                for (int i = 0; i < m.len; ++i) m.data[i] = 0xFF;
        }
        last_state = bus::LinkState::kBusFault;
        last_fault = r.fault;
        return r;
    }
    last_fault = {};
    // The monitor's answer tells its state; a transfer to another device only says
    // that the bus works again.
    if (last_state == bus::LinkState::kBusFault) last_state = bus::LinkState::kReady;
    // The first message to the monitor decides, by its address alone: a refused data byte still
    // leaves the state ready. Without such a message, kNotAnswering stays as it was.
    for (const Message& m : msgs)
        if (m.to_monitor()) {
            last_state = m.address_acked ? bus::LinkState::kReady : bus::LinkState::kNotAnswering;
            break;
        }
    return r;
}

}  // namespace i2c
