// The 24C21 DDC EEPROM on the bus at 0xA0/0xA1 (128 bytes): byte access and the
// WRITE 2421 and READ 2421 tools, which copy the model's EDID block into it and
// compare it with the model.
#pragma once

// One byte write; no acknowledge looked at, no wait for the write cycle.
void Write2421(unsigned char addr, unsigned char data);
// One random read.
unsigned char Read2421(unsigned char addr);

int write_2421();
int read_2421();
