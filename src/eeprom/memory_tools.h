// EDID and manufacture-ID writing with read-back check, and dumps of the monitor's
// EEPROM and RAM, all through the monitor's microcontroller.
#pragma once

int kt5_edid();     // WRITE EDID: model EDID to EEPROM block 0xAE, 0x80-0xFF
int kt5_2ab();      // KT5 2AB: manufacture ID to block 0xAC, 0xF0-0xFF
int kt5_eeprom1();  // READ EEP 1: blocks 0xA8 and 0xAA
int kt5_eeprom2();  // Read EEP 2: blocks 0xAC and 0xAE
int kt5_ramdata();  // READ RAM: 256 bytes of RAM
