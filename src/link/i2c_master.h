// I2C master conditions and byte transfers, bit-banged on the port lines.
// Acknowledge samples: 0 acknowledged, 1 not acknowledged.
//
// A start inside a transfer is a repeated start; a transfer ends at its stop.
//
// Between the bytes of a transfer that has run for a while (20 ms, which only a long
// bus unit reaches), the master asks whether the operator wants to cancel (the
// screen's hook looks at the keyboard and the terminal: a signal ends the program
// there, and an Esc waiting in the key queue gives up the rest of the transfer; the
// Esc stays in the queue for the screen to act on). A transfer given up clocks
// nothing more until its stop: every further byte counts as not acknowledged and
// reads as 0xFF.
//
// Each operation works on an adapter (port_lines.h); the names in capitals work on
// the program's one.
#pragma once
#include "link/transport.h"
#include "link/port_lines.h"

namespace i2c {

// The acknowledge samples (of iic_start and iic_send): 0 acknowledged, 1 not.
inline bool acknowledged(int sample) { return sample == 0; }

int iic_start(Adapter& a, unsigned char address);
int iic_send(Adapter& a, int data);
int iic_receive(Adapter& a);
void iic_sendack(Adapter& a);
void iic_ackbit(Adapter& a, int ack);
void iic_stop(Adapter& a);
void bus_let_go(Adapter& a);

}  // namespace i2c

int IIC_START(unsigned char SlaveAddr);
int IIC_SEND(int data);
int IIC_RECEIVE();
void IIC_SENDACK();
void IIC_ACKBIT(int ack);
void IIC_STOP();

// The end of the program, perhaps in the middle of a transfer (a signal ends the
// program in a pause or between two bytes, and the 24C21's clock pulse lead holds
// SCL low through a pause). Where a line is still held, the transfer is ended: SCL
// low, SDA released, a slave still holding SDA low (in a byte it sends, or in its
// acknowledge) clocked until it lets go (at most nine clocks, as a stuck bus is
// recovered), then the stop. Leaves both lines released; on an idle bus it clocks
// nothing.
void bus_let_go();

// True when the latest transfer was given up for an Esc (until the next start).
bool bus_cancelled();

// Before its start condition, a transfer checks that the bus is free: with both
// lines released, SCL and SDA must read high. A line that reads low is a bus fault,
// and the transfer clocks nothing more until its stop (every byte not acknowledged,
// reads 0xFF). The fault found at the latest start, or None when the bus was free:
// SDA held low, SCL held low, or, with both low, no adapter (no adapter, no pull-ups
// or an unpowered monitor).
i2c::FaultKind bus_fault();
