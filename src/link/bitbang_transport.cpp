// The bit-banged master as a transport of transactions: each message is clocked out with
// the conditions and byte transfers of the I2C master, exactly as the frames were
// always sent.
#include "link/transport.h"

#include "bus/port.h"
#include "link/i2c_master.h"
#include "link/port_lines.h"
#include "process/clock.h"

namespace i2c {

namespace {

void units(Adapter& a, int n) {
    for (int i = 0; i < n; ++i) delay_unit(a);
}

void lead_steps(Adapter& a, Lead lead) {
    switch (lead) {
    case Lead::None: break;
    case Lead::Stop: iic_stop(a); break;
    case Lead::EightClocks: iic_receive(a); break;
    case Lead::ClockPulse:
        scl_hi(a);
        platform::delay_ms(5);
        scl_lo(a);
        break;
    }
}

// Bus idle (first message) or SCL low inside the transaction (a repeated start).
// Leaves SCL low.
void start_message(Adapter& a, Message& m) {
    m.acked.clear();
    m.address_acked = acknowledged(iic_start(a, m.address));
    units(a, m.pause_units);
    if (m.pause_ms > 0) platform::delay_ms(static_cast<unsigned>(m.pause_ms));
}

void write_message(Adapter& a, Message& m) {
    start_message(a, m);
    if (m.stop_at_nack && !m.address_acked) return;
    uint8_t check = m.address_acked ? m.address : 0;
    for (int i = 0; i < m.len; ++i) {
        if (m.check_over_acked && i == m.len - 1) m.data[i] = check;
        const bool ack = acknowledged(iic_send(a, m.data[i]));
        m.acked.push_back(ack);
        if (ack) check = static_cast<uint8_t>(check ^ m.data[i]);
        if (m.stop_at_nack && !ack) return;
    }
}

void read_message(Adapter& a, Message& m) {
    start_message(a, m);
    for (int i = 0; i < m.len; ++i) {
        const bool last = i + 1 == m.len;
        if (m.acks == ReadAcks::Short) {
            sda_hi(a);
            m.data[i] = static_cast<uint8_t>(iic_receive(a));
            iic_ackbit(a, last ? 0 : 1);
        } else {
            m.data[i] = static_cast<uint8_t>(iic_receive(a));
            if (!last) iic_sendack(a);
        }
    }
}

}  // namespace

// The port of the adapter's lines.
static const bus::Port& port_of(const Adapter& a) { return a.port ? *a.port : bus::port(); }

BitBangTransport::BitBangTransport(std::string name) : name_(std::move(name)), adapter_(adapter()) {}

std::string BitBangTransport::problem() const { return port_of(adapter_).problem(); }
std::string BitBangTransport::open_problem() const { return port_of(adapter_).open_problem(); }
std::string BitBangTransport::recording_problem() const { return port_of(adapter_).recording_problem(); }

Result BitBangTransport::transfer(Lead lead, std::span<Message> msgs) {
    lead_steps(adapter_, lead);
    for (Message& m : msgs) {
        if (m.address & 1)
            read_message(adapter_, m);
        else
            write_message(adapter_, m);
    }
    iic_stop(adapter_);
    // A slave that held the clock low past the limit (the stop above has let the
    // lines go as far as it lets them).
    if (adapter_.fault == FaultKind::TimedOut)
        return Result::bus_fault(fault_of(FaultKind::TimedOut, "the clock was held low"));
    if (adapter_.fault != FaultKind::None) return Result::bus_fault(fault_of(adapter_.fault));
    return answer_of(msgs);
}

void BitBangTransport::let_go() { bus_let_go(adapter_); }

}  // namespace i2c
