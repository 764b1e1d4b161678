// Service command dialogs. Every dialog but the full-scan selection is one framed
// window with a blinking title, a question and a hint line; one key decides whether
// the command goes to the monitor. Positions here are 1-based screen cells.
#include "alignment/commands.h"

#include <cstdint>
#include <initializer_list>
#include <string>

#include "alignment/adjust.h"
#include "journal/journal.h"
#include "link/monitor.h"
#include "console/conio.h"
#include "console/keys.h"
#include "screen/draw.h"
#include "screen/key_reader.h"
#include "screen/screen.h"

using platform::kCharEnter;
using platform::kCharEsc;
using platform::kScanDown;
using platform::kScanLeft;
using platform::kScanRight;
using platform::kScanUp;

namespace {

// The byte that starts the monitor's adjust mode, in the EEPROM write and in 0x38.
constexpr uint8_t kAdjustModeCode = 0x5D;

// The journal's record of a command sent: acknowledged or not, with its code and value.
void record_command(const char* name, bool acknowledged, uint8_t code, uint8_t value, std::string choice = "") {
    journal::Detail d;
    if (!choice.empty()) d.add("choice", choice);
    d.add("code", journal::hex_byte(code)).add("value", value);
    // Why not, as the link found it (the latest frame's answer).
    if (!acknowledged && !answer_reason().empty()) d.add("reason", answer_reason());
    const bool fault = !acknowledged && monitor_answer().kind == MonitorAnswer::kBusFault;
    journal::record("command", name, fault ? "bus fault" : journal::ack_outcome(acknowledged), d);
}

// A command sent again and again until the monitor takes it; Esc gives up, and the
// journal says so.
void send_until_ack(const char* name, unsigned char code, unsigned char value) {
    if (journal::reached(set_vcp_until_ack(code, value), "command", name)) record_command(name, true, code, value);
}

// Reads keys until one of the given codes comes; other codes are passed over.
int key_among(std::initializer_list<int> wanted) {
    for (;;) {
        const int k = mkeycheck();
        for (int w : wanted)
            if (k == w) return k;
    }
}

// Y confirms; N or Esc leaves. True on Y.
bool confirmed() { return key_among({'Y', 'N', kCharEsc}) == 'Y'; }

// A layout-A dialog whose command, on Y, goes again and again until the monitor
// acknowledges it (Esc gives up while it waits or repeats).
void repeated_command(const char* name, const char* question, const char* title, const char* hint,
                      unsigned char code, unsigned char value) {
    draw_dialog(kDialogA, {34, 12, title}, {23, 15, question}, {{21, 18, hint}});
    if (confirmed() && journal::reached(wait_monitor(), "command", name))
        send_until_ack(name, code, value);
    close_dialog(kDialogA);
}

}  // namespace

void adj_start() {
    draw_dialog(kDialogA, {34, 12, "<< ADJUST START >>"},
                {23, 15, " Do you want to Start auto adjust ? "},
                {{21, 18, "'Y' Key : You can start to adjust !!"}});
    if (confirmed() && journal::reached(wait_monitor(), "command", "PRESET START")) {
        // EEPROM block 0xAC, register 0x8A: the adjust-mode code; acknowledges not looked at.
        device_write(0xAC, 0x8A, kAdjustModeCode, false);
        delay(100);
        set_vcp(0x38, kAdjustModeCode);
        delay(50);
        send_until_ack("PRESET START", 0xE0, 0);
    }
    close_dialog(kDialogA);
}

void adj_exit() {
    repeated_command("PRESET EXIT", " Do you want to Quit auto adjust  ? ", "<< ADJUST EXIT >>",
                     "'Y' Key : will Quit auto adjust !!", 0xE2, 0);
}

void user_clr() {
    repeated_command("CLEAR USERMD", " Do you want to Erase user Modes ? ", "<< USER MODE CLEAR >>",
                     "'Y' Key : will Erase user Modes !!", 0xE4, 1);
}

void self_ras() {
    draw_dialog(kDialogA, {25, 12, "<< Changing Self Raster Mode >>"},
                {23, 15, " Do you want to change Self Raster ? "},
                {{23, 18, "'Y' Key : 06 will change to user's mode!!"},
                 {23, 19, "'N' Key : 05 will return to full white!!"}});
    const int k = key_among({'Y', 'N', kCharEsc});
    if (k != kCharEsc && journal::reached(wait_monitor(), "command", "SELF RASTER")) {
        const uint8_t data = k == 'Y' ? 0x00 : 0xFF;
        if (device_write(0xAE, 0x7A, data, true)) {
            journal::record("command", "SELF RASTER", journal::ack_outcome(true), journal::Detail().add("data", data));
            delay(100);
        } else {
            transmission_error();
            journal::record("command", "SELF RASTER", journal::ack_outcome(false), journal::Detail().add("data", data));
            delay(1000);
        }
    }
    close_dialog(kDialogA);
}

void TV_mode() {
    draw_dialog(kDialogB, {29, 11, "<< TV MODE TRANSITION >>"},
                {26, 14, " Do you want to set TV mode? "},
                {{27, 17, " YES: <ENTER>   NO: <ESC> "}});
    int k;
    while ((k = mkeycheck()) != kCharEnter && k != kCharEsc) delay(500);
    if (journal::reached(wait_monitor(), "command", "TV MODE")) {
        const uint8_t value = k == kCharEnter ? 1 : 0;
        record_command("TV MODE", set_vcp(0x66, value) == 1, 0x66, value);
    }
    close_dialog(kDialogB);
}

void degauss_adj() {
    draw_dialog(kDialogB, {31, 11, "<< DEGAUSSING SERVICE >>"},
                {26, 14, " Do you want to DEGAUSS tube ?"},
                {{19, 17, " 'Y' KEY: Your monotor will be degussed !!!"}});
    if (confirmed() && journal::reached(wait_monitor(), "command", "DEGAUSS")) {
        // Said done only when the monitor took the command.
        const bool taken = set_vcp(0x00, 0) == 1;
        record_command("DEGAUSS", taken, 0x00, 0);
        if (taken) {
            delay(30);
            put_text(25, 20, 0x1E, " Your Monitor was degaussed !");
            delay(500);
        } else {
            transmission_error();
        }
    }
    close_dialog(kDialogB);
}

namespace {

// Full-scan and mode-information rows: label and the commands of "<CANCEL>" (Left)
// and "<OK>" (Right).
struct SwitchRow {
    const char* label;
    uint8_t cancel_code, cancel_value;
    uint8_t ok_code, ok_value;
};

constexpr SwitchRow kSwitchRows[2] = {
    {"FULL SCAN :", 0x04, 0, 0xE1, 1},
    {"MODE INFO :", 0xE3, 0, 0xE3, 1},
};

constexpr int kCancelCol = 38;  // "<CANCEL>" fills 38 to 45
constexpr int kOkCol = 48;      // "<OK>" fills 48 to 51

void draw_choice(int row, int choice, int attr) {
    put_text(choice == 0 ? kCancelCol : kOkCol, 13 + 2 * row, attr, choice == 0 ? "<CANCEL>" : "<OK>");
}

}  // namespace

void auto_keyfunc() {
    int active = 0;
    int choice[2] = {0, 0};  // 0 "<CANCEL>", 1 "<OK>"

    box(15, 1, 21, 10, 55, 16);
    for (int r = 0; r < 2; ++r) {
        put_text(25, 13 + 2 * r, 0x1F, kSwitchRows[r].label);
        draw_choice(r, 0, 0x9B);
        draw_choice(r, 1, 0x1F);
    }
    put_text(29, 17, 0x1F, " SELECT: [<-] or [->] ");
    GotoXY(45, 12);

    for (;;) {
        const int k = mkeycheck();
        if (k == kCharEnter || k == kCharEsc) break;
        if (k == kScanLeft || k == kScanRight) {
            const int now = k == kScanRight ? 1 : 0;
            draw_choice(active, choice[active], 0x1F);
            choice[active] = now;
            draw_choice(active, now, 0x9B);
            const SwitchRow& row = kSwitchRows[active];
            const uint8_t code = now == 1 ? row.ok_code : row.cancel_code;
            const uint8_t value = now == 1 ? row.ok_value : row.cancel_value;
            record_command("AUTO KEYFUNC", set_vcp(code, value) == 1, code, value,
                           journal::label(row.label) + (now == 1 ? " <OK>" : " <CANCEL>"));
        } else if (k == kScanUp || k == kScanDown) {
            active = 1 - active;  // two rows: both keys go to the other one
            GotoXY(choice[active] == 0 ? 45 : 51, 12 + 2 * active);
        }
    }
    clear_area(21, 10, 56, 17);
}
