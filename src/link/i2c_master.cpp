#include "link/i2c_master.h"

#include "link/port_lines.h"

// Bus state on entry and exit is noted at each operation. "n D" in the comments is
// n units of Delay().

namespace {
void delays(int n) {
    for (int i = 0; i < n; ++i) Delay();
}
}  // namespace

// Bus idle (or SCL low after a byte: then this is a repeated start). Leaves SCL low,
// SDA released. Returns the acknowledge sample of the address byte.
int IIC_START(unsigned char SlaveAddr) {
    SDA_HI();
    SCL_HI();
    delays(15);
    SDA_LO();  // SDA falls while SCL is high: start
    delays(10);
    SCL_LO();
    delays(2);
    return IIC_SEND(SlaveAddr);
}

// SCL low on entry. Eight bits, most significant first, then the receiver's
// acknowledge: 0 = SDA pulled low (acknowledged), 1 = SDA high. Leaves SCL low, SDA
// released.
int IIC_SEND(int data) {
    for (int mask = 0x80; mask != 0; mask >>= 1) {
        if (data & mask)
            SDA_HI();
        else
            SDA_LO();
        delays(5);
        SCL_HI();
        delays(5);
        SCL_LO();
    }
    delays(10);
    SDA_HI();
    delays(2);
    SCL_HI();
    const int sample = getSDA();
    delays(5);
    SCL_LO();
    delays(1);
    return sample;
}

// SCL low and SDA released on entry. Eight bits, most significant first; no
// acknowledge clock. Leaves SCL low.
int IIC_RECEIVE() {
    int result = 0;
    for (int mask = 0x80; mask != 0; mask >>= 1) {
        SCL_HI();
        delays(5);
        if (getSDA()) result |= mask;
        SCL_LO();
        delays(5);
    }
    return result;
}

// Master acknowledge between the bytes of a sequential read. Leaves SCL low, SDA
// released.
void IIC_SENDACK() {
    SDA_LO();
    delays(2);
    SCL_HI();
    delays(5);
    SCL_LO();
    delays(2);
    SDA_HI();
}

// Short acknowledge clock: ack 1 pulls SDA low (acknowledge), 0 leaves it high.
// Leaves SCL low, SDA released.
void IIC_ACKBIT(int ack) {
    if (ack == 1)
        SDA_LO();
    else
        SDA_HI();
    Delay();
    SCL_HI();
    Delay();
    SCL_LO();
    Delay();
    SDA_HI();
    Delay();
}

// Leaves the bus idle, both lines released.
void IIC_STOP() {
    SCL_LO();
    SDA_LO();
    delays(10);
    SCL_HI();
    delays(5);
    SDA_HI();  // SDA rises while SCL is high: stop
}
