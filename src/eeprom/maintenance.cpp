// The two EEPROM maintenance dialogs and the exit question. All three draw the same
// two-box dialog and read single keys with mkeycheck.
#include "eeprom/maintenance.h"

#include <cstdint>

#include "eeprom/tool_screen.h"
#include "link/monitor.h"
#include "platform/conio.h"
#include "platform/exit.h"
#include "screen/key_help.h"
#include "screen/key_reader.h"
#include "screen/screen.h"

using namespace eeprom_tools;
using namespace mkey;

namespace {

// The dialog of ALL CLEAR and INIT EEP.
void draw_eeprom_dialog(const char* title, const char* question, const char* keys) {
    frame(15, 1, 18, 11, 64, 21);
    put_at(31, 11, 0x9B, title);
    frame(15, 7, 24, 13, 58, 15);
    put_at(26, 14, 0x70, question);
    put_at(22, 17, 0x1F, keys);
}

void close_eeprom_dialog() { clear_area(17, 9, 64, 21); }

// One EEPROM block (0xA8, 0xAA, 0xAC or 0xAE) filled with 0xFF, 16 bytes a frame.
void init_block(unsigned char dev) {
    uint8_t ff[16];
    for (uint8_t& b : ff) b = 0xFF;
    for (int k = 0; k < 16; ++k) {
        block_write(dev, static_cast<unsigned char>(16 * k), ff);
        delay(50);
    }
}

}  // namespace

void eeprom_clr() {
    draw_eeprom_dialog("<< EEPROM ALL CLEAR >>", " Do you want to clear EEPROM ?",
                       " 'Y' KEY:All EEPROM will be erased !!!");
    int k;
    while ((k = mkeycheck()) != kYes && k != kNo && k != kEsc) {
    }
    if (k == kYes && wait_monitor() && set_vcp_until_ack(0xE4, 0)) {
        delay(100);
        put_at(25, 20, 0x1E, " All data in EEPROM are erased !!!!");
        delay(100);
    }
    close_eeprom_dialog();
}

void init_eep() {
    draw_eeprom_dialog("<< Initialize EEPROM >>", "N 1-4 : Initialize each page",
                       " 'A'Key: All Page will be Initialized !");
    const int k = mkeycheck();
    // An extended key decides like any other key, as nothing; take its second code
    // too so that it does not reach the menu.
    if (k == 0) mkeycheck();
    if (wait_monitor()) {
        if (k == 'A') {
            for (int b = 0; b < 4; ++b) init_block(static_cast<unsigned char>(0xA8 + 2 * b));
        } else if (k >= '1' && k <= '4') {
            init_block(static_cast<unsigned char>(0xA8 + 2 * (k - '1')));
        }
    }
    close_eeprom_dialog();
}

void exit_main() {
    gethelp(12);
    frame(15, 1, 18, 12, 64, 20);
    put_at(32, 12, 0x9B, "<< EXIT ADJUSTMENT >>");
    frame(15, 7, 21, 14, 61, 16);
    GotoXY(25, 14);
    textcolor(0);  // black on the inner box's grey
    cputs("Do you want to Exit Adjustment ?");
    put_at(26, 18, 0x1F, "'Y' Key : Exit Adjustment !!");
    for (;;) {
        const int k = mkeycheck();
        if (k == kYes) {
            textbackground(0);
            window(1, 1, 80, 25);
            clrscr();
            SizeCursor(8, 9);
            platform::program_exit(1);
        }
        if (k == kEsc) break;
    }
    clear_area(17, 6, 64, 21);
}
