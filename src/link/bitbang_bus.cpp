// The bit-banged master as a bus of transactions: each message is clocked out with
// the conditions and byte transfers of the I2C master, exactly as the frames were
// always sent.
#include "link/bus.h"

#include "bus/port.h"
#include "link/i2c_master.h"
#include "link/port_lines.h"
#include "platform/clock.h"

namespace i2c {

namespace {

void units(int n) {
    for (int i = 0; i < n; ++i) Delay();
}

void lead_steps(Lead lead) {
    switch (lead) {
    case Lead::None: break;
    case Lead::Stop: IIC_STOP(); break;
    case Lead::EightClocks: IIC_RECEIVE(); break;
    case Lead::ClockPulse:
        SCL_HI();
        platform::delay_ms(5);
        SCL_LO();
        break;
    }
}

// Bus idle (first message) or SCL low inside the transaction (a repeated start).
// Leaves SCL low.
void start_message(Message& m) {
    m.acked.clear();
    m.address_acked = IIC_START(m.address) == 0;
    units(m.pause_units);
    if (m.pause_ms > 0) platform::delay_ms(static_cast<unsigned>(m.pause_ms));
}

void write_message(Message& m) {
    start_message(m);
    if (m.stop_at_nack && !m.address_acked) return;
    uint8_t check = m.address_acked ? m.address : 0;
    for (int i = 0; i < m.len; ++i) {
        if (m.check_over_acked && i == m.len - 1) m.data[i] = check;
        const bool ack = IIC_SEND(m.data[i]) == 0;
        m.acked.push_back(ack);
        if (ack) check = static_cast<uint8_t>(check ^ m.data[i]);
        if (m.stop_at_nack && !ack) return;
    }
}

void read_message(Message& m) {
    start_message(m);
    for (int i = 0; i < m.len; ++i) {
        const bool last = i + 1 == m.len;
        if (m.acks == ReadAcks::Short) {
            SDA_HI();
            m.data[i] = static_cast<uint8_t>(IIC_RECEIVE());
            IIC_ACKBIT(last ? 0 : 1);
        } else {
            m.data[i] = static_cast<uint8_t>(IIC_RECEIVE());
            if (!last) IIC_SENDACK();
        }
    }
}

}  // namespace

std::string BitBangBus::problem() const { return bus::port().problem(); }
std::string BitBangBus::open_problem() const { return bus::port().open_problem(); }
std::string BitBangBus::recording_problem() const { return bus::port().recording_problem(); }

Fault BitBangBus::transfer(Lead lead, std::span<Message> msgs) {
    lead_steps(lead);
    for (Message& m : msgs) {
        if (m.address & 1)
            read_message(m);
        else
            write_message(m);
    }
    IIC_STOP();
    return fault_of(bus_fault());
}

void BitBangBus::let_go() { bus_let_go(); }

}  // namespace i2c
