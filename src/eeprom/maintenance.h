// EEPROM ALL CLEAR, INIT EEP (pages filled with 0xFF) and the QUIT dialog.
#pragma once

void eeprom_clr();
void init_eep();
// Y ends the program with exit code 1 (platform::program_exit); Esc returns.
void exit_main();
