// The I2C lines on the parallel port through the inverting adapter: SCL driven by
// data bit 0 and sensed on status 0x08, SDA driven by data bit 1 and sensed on 0x40.
#pragma once
#include <cstdint>

extern int16_t wport;  // data register
extern int16_t rport;  // status register, wport + 1
extern int16_t wdata;  // shadow of the data register (bits 0 and 1 only)
extern int16_t rdata;  // status byte of the last line reading

int port_chk();
int getSCL();
int getSDA();
void SCL_HI();
void SCL_LO();
void SDA_HI();
void SDA_LO();
int Delay();
