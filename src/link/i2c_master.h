// I2C master conditions and byte transfers. Acknowledge samples: 0 acknowledged,
// 1 not acknowledged.
#pragma once

int IIC_START(unsigned char SlaveAddr);
int IIC_SEND(int data);
int IIC_RECEIVE();
void IIC_SENDACK();
void IIC_ACKBIT(int ack);
void IIC_STOP();
