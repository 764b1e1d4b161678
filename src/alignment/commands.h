// The service commands of the COMMAND menu: each runs a short confirm dialog and
// sends its command to the monitor.
#pragma once

void adj_start();     // PRESET START: adjust-mode code to the EEPROM, 0x38, then 0xE0
void adj_exit();      // PRESET  EXIT: 0xE2 until acknowledged
void user_clr();      // CLEAR USERMD: 0xE4 1 until acknowledged
void auto_keyfunc();  // AUTO KEYFUNC: full scan and mode information switches
void self_ras();      // SELF  RASTER: register 0x7A of EEPROM block 0xAE
void TV_mode();       // TV_MODE: 0x66 1 on Enter, 0x66 0 on Esc
void degauss_adj();   // DEGAUSS: 0x00 0
