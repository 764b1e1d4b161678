// The 24C21 DDC EEPROM on the bus at 0xA0/0xA1 (128 bytes): byte access and the
// WRITE 2421 and READ 2421 tools, which copy the model's EDID block into it and
// compare it with the model.
#pragma once
#include <cstdint>

// One byte write; no acknowledge looked at, no wait for the write cycle.
void Write2421(unsigned char addr, unsigned char data);
// One random read.
unsigned char Read2421(unsigned char addr);
// The whole chip in one sequential read from address 0, a stop first (READ 2421's
// transfer). True when the chip acknowledged it; a chip that did not reads 0xFF.
bool read_2421_chip(uint8_t out[128]);

// How WRITE 2421 waits for the chip's write cycle. Paged (the default): eight bytes
// a write, the chip's address offered after each write's stop until it answers (at
// most 10 ms), then the page read back. Fixed: a byte a write, each followed by a
// 10 ms pause and its read-back, for a chip that needs it. The bytes stored and the
// screen are the same either way.
enum class EepromPace { Paged, Fixed };
void set_eeprom_pace(EepromPace pace);

int write_2421();
int read_2421();
