// The two EEPROM maintenance dialogs and the exit question. All three are the two-box
// dialog of the service commands and read single keys with mkeycheck.
#include "eeprom/maintenance.h"

#include <cstdint>
#include <string>

#include "eeprom/memory_tools.h"
#include "journal/journal.h"
#include "link/transport.h"
#include "link/monitor.h"
#include "console/conio.h"
#include "process/exit.h"
#include "console/keys.h"
#include "screen/draw.h"
#include "screen/key_help.h"
#include "screen/key_reader.h"
#include "screen/screen.h"

using platform::kCharEsc;

namespace {

// The dialog of ALL CLEAR and INIT EEP.
void draw_eeprom_dialog(const char* title, const char* question, const char* keys) {
    draw_dialog(kDialogB, {31, 11, title}, {26, 14, question}, {{22, 17, keys}});
}

// The exit question's dialog: one row shorter than the service commands' dialog.
constexpr DialogLayout kExitDialog{{18, 12, 64, 20}, {21, 14, 61, 16}, {17, 6, 64, 21}};

// One EEPROM block (0xA8, 0xAA, 0xAC or 0xAE) filled with 0xFF, 16 bytes a frame.
// True when the monitor took every frame.
bool init_block(unsigned char dev) {
    uint8_t ff[16];
    for (uint8_t& b : ff) b = 0xFF;
    bool acked = true;
    for (int k = 0; k < 16; ++k) {
        acked = block_write(dev, static_cast<unsigned char>(16 * k), ff) && acked;
        if (i2c::given_up()) return false;
        delay(50);
    }
    return acked;
}

}  // namespace

void eeprom_clr() {
    draw_eeprom_dialog("<< EEPROM ALL CLEAR >>", " Do you want to clear EEPROM ?",
                       " 'Y' KEY:All EEPROM will be erased !!!");
    int k;
    while ((k = mkeycheck()) != 'Y' && k != 'N' && k != kCharEsc) {
    }
    if (k == 'Y' && journal::reached(wait_monitor(), "tool", "ALL CLEAR") &&
        journal::reached(set_vcp_until_ack(0xE4, 0), "tool", "ALL CLEAR")) {
        delay(100);
        put_text(25, 20, 0x1E, " All data in EEPROM are erased !!!!");
        journal::record("tool", "ALL CLEAR", "All data in EEPROM are erased !!!!");
        delay(100);
    }
    close_dialog(kDialogB);
}

void init_eep() {
    draw_eeprom_dialog("<< Initialize EEPROM >>", "N 1-4 : Initialize each page",
                       " 'A'Key: All Page will be Initialized !");
    const int k = mkeycheck();
    // An extended key decides like any other key, as nothing; take its second code
    // too so that it does not reach the menu.
    if (k == 0) mkeycheck();
    const bool to_send = k == 'A' || (k >= '1' && k <= '4');
    if (to_send && refused_for_length("INIT EEP", kBlockFrame, 0)) {
        close_dialog(kDialogB);
        return;
    }
    if (journal::reached(wait_monitor(), "tool", "INIT EEP")) {
        // No read-back: the journal can say only what was written. No completion
        // text either; a frame the monitor did not take is said.
        const journal::Detail choice =
            journal::Detail().add("choice", k > 0x20 && k < 0x7F ? std::string(1, static_cast<char>(k)) : "");
        bool acked = true;
        if (k == 'A') {
            for (int b = 0; b < 4; ++b) acked = init_block(static_cast<unsigned char>(0xA8 + 2 * b)) && acked;
            journal::record("tool", "INIT EEP", acked ? "all blocks written" : "not acknowledged", choice);
        } else if (k >= '1' && k <= '4') {
            acked = init_block(static_cast<unsigned char>(0xA8 + 2 * (k - '1')));
            journal::record("tool", "INIT EEP",
                            acked ? "block " + std::to_string(k - '0') + " written" : "not acknowledged", choice);
        } else {
            journal::record("tool", "INIT EEP", "nothing sent", choice);
        }
        if (!acked && !i2c::given_up()) transmission_error();
    }
    close_dialog(kDialogB);
}

void exit_main() {
    gethelp(12);
    draw_dialog(kExitDialog, {32, 12, "<< EXIT ADJUSTMENT >>"}, {26, 15, "Do you want to Exit Adjustment ?"},
                {{26, 18, "'Y' Key : Exit Adjustment !!"}});
    for (;;) {
        const int k = mkeycheck();
        if (k == 'Y') {
            textbackground(0);
            window(1, 1, 80, 25);
            clrscr();
            SizeCursor(8, 9);
            platform::program_exit(1);
        }
        if (k == kCharEsc) break;
    }
    close_dialog(kExitDialog);
}
