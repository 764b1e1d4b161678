// The adjustment items, the working state of an open adjustment screen, the key
// stepper, the bars and the cycle every adjustment screen runs.
#include "alignment/adjust.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "alignment/adjust_screens.h"
#include "journal/journal.h"
#include "link/monitor.h"
#include "model/sfd.h"
#include "console/conio.h"
#include "console/keys.h"
#include "process/reset.h"
#include "console/textmem.h"
#include "screen/draw.h"
#include "screen/operator_hooks.h"
#include "screen/screen.h"

int adjno = 0;
int barno = 0;
int adjport[35] = {};
int adjportold[35] = {};
int adjportmax[35] = {5, 5, 2, 3, 4, 2, 3};
int adjdat[35] = {};
const char* const adjtitle[35] = {
    " H-POSI ",        " H-SIZE ",     " V-POSI ",      " V-SIZE ",       " S_PCC ",
    " TRAPEZOID ",     " PIN BALANCE ", " PARALLELOGRAM ", " TOP CORNER ", " BOTTOM CORNER ",
    " H MOIRE ",       " V MOIRE ",    " CONTRAST ",    " BRIGHTNESS ",   " ABL ",
    " R-DRIVE ",       " G-DRIVE ",    " B-DRIVE ",     " SUB CONTRAST ", " R-BIAS ",
    " G-BIAS ",        " B-BIAS ",     " SUB BRIGHT ",  " G2_ADJ",        " TILT ",
    " High Voltage ",  " Hsize PWM ",  " DEGAUSSING ",
};

using platform::kCharEnter;
using platform::kCharEsc;
using platform::kScanDown;
using platform::kScanEnd;
using platform::kScanHome;
using platform::kScanLeft;
using platform::kScanPgDn;
using platform::kScanPgUp;
using platform::kScanRight;
using platform::kScanUp;

namespace {

platform::StartValues adjust_start_values(adjno, barno, adjport, adjportold, adjportmax, adjdat);

// Layout shared by the adjustment screens: the value at column 38, the bar from
// column 43 on row 9 + 2p, the title a row above from column 53.
constexpr int kValueCol = 38;
constexpr int kBarCol = 43;
constexpr int kNormalAttr = 0x17;
constexpr int kSelectedAttr = 0x1F;

int bar_row(int p) { return 9 + 2 * p; }

void draw_position(int first, int p, int attr) { badisp(first + p, kValueCol, bar_row(p), kBarCol, attr); }

// The note of a value the monitor did not take starts here, on the row under the
// last bar inside the frame.
constexpr int kStepNoteCol = 34;

}  // namespace

int data2keycheck() {
    mkeycheck();
    const int max = FDATA.ADJ_Data[2][adjno];
    int& value = adjdat[adjno];
    bool redraw = false;
    switch (kbdval) {
        case kScanHome:
            value = 0;
            redraw = true;
            break;
        case kScanUp:
            adjportold[barno] = adjport[barno];
            if (--adjport[barno] == -1) adjport[barno] = adjportmax[barno];
            break;
        case kScanPgUp:
            value += 10;
            if (value > max) value = max;
            redraw = true;
            break;
        case kScanLeft:
            if (--value < 0) value = 0;
            break;
        case kScanRight:
            if (++value > max) value = max;
            break;
        case kScanEnd:
            value = max;
            redraw = true;
            break;
        case kScanDown:
            adjportold[barno] = adjport[barno];
            if (++adjport[barno] > adjportmax[barno]) adjport[barno] = 0;
            break;
        case kScanPgDn:
            value -= 10;
            if (value < 0) value = 0;
            redraw = true;
            break;
        default:
            break;
    }
    if (redraw) {
        const int p = adjport[barno];
        badisp(adjno, kValueCol, bar_row(p), kBarCol, kSelectedAttr);
    }
    return kbdval;
}

void badisp(int item, int vpxl, int vpyt, int vpxr, int vpcf) {
    const auto attr = static_cast<uint8_t>(vpcf);
    // Title a row above the bar, always black on cyan.
    if (adjtitle[item] != nullptr) poke_text(vpxr + 10, vpyt - 1, 0x30, adjtitle[item]);
    // e counts eighths of the 30-cell bar: value * 240 / max, the product in 16-bit
    // unsigned arithmetic, the quotient's low byte kept. For 0 <= value <= max that is
    // 0 to 240. A maximum of 0 draws an empty bar (as a value of 0 would); a value
    // above its maximum fills all 30 cells.
    const int value = adjdat[item];
    const int max = FDATA.ADJ_Data[2][item];
    int e = 0;
    if (max == 0 || value <= 0) {
        e = 0;
    } else if (value > max) {
        e = 240;
    } else {
        const auto product = static_cast<uint16_t>(static_cast<unsigned>(value) * 240u);
        e = static_cast<uint8_t>(product / static_cast<unsigned>(max));
    }
    int cell = 0;
    for (; cell < e / 8; ++cell) poke_cell(vpxr + cell, vpyt, attr, 176);
    if (e % 8 != 0) poke_cell(vpxr + cell++, vpyt, attr, 177);
    for (; cell < 30; ++cell) poke_cell(vpxr + cell, vpyt, attr, 178);
    // The value, right-aligned in three characters.
    char num[16];
    std::snprintf(num, sizeof num, "%3d", value);
    poke_text(vpxl, vpyt, attr, num);
}

void bamove(int item, int vpxl, int vpyt, int vpxr, int vpcf) { badisp(item, vpxl, vpyt, vpxr, vpcf); }

int adjust_cycle(const AdjScreen& screen) {
    const int first = screen.first_item;
    const int n = screen.items;

    // Start values: the stored ones, every time the screen opens.
    for (int i = first; i < first + n; ++i) adjdat[i] = FDATA.SaveADJData[i];

    // The monitor must answer before anything is drawn or sent; Esc gives up.
    if (!journal::reached(wait_monitor(), "store", journal::label(screen.title))) return kAdjustAbandoned;

    // What the monitor last acknowledged of each value (at the start, the stored
    // ones): a value it refuses goes back to it, so the screen shows what the
    // monitor holds.
    int taken[35] = {};
    for (int i = first; i < first + n; ++i) taken[i] = adjdat[i];
    RowNote note(kStepNoteCol, screen.frame_bottom - 1);
    const auto send = [&](unsigned char code, int p) {
        if (set_vcp(code, static_cast<unsigned char>(adjdat[adjno])) == 1) {
            taken[adjno] = adjdat[adjno];
            note.hide();
        } else {
            if (adjdat[adjno] != taken[adjno]) {
                adjdat[adjno] = taken[adjno];
                bamove(adjno, kValueCol, bar_row(p), kBarCol, kSelectedAttr);
            }
            note.show(screen::wait_note_text(wait_cause(monitor_answer())));
        }
        delay(30);
    };

    barno = screen.barno;
    box(15, screen.frame_bg, 33 - 1, 6 - 1, screen.frame_right - 1, screen.frame_bottom - 1);
    for (int p = 0; p < n; ++p) draw_position(first, p, kNormalAttr);
    draw_position(first, adjport[barno], kSelectedAttr);
    poke_text(screen.title_col, 6, kSelectedAttr, screen.title);

    for (;;) {
        const int p = adjport[barno];
        if (p != adjportold[barno]) {
            // The selection moved: the neighbours (cyclically) go back to normal.
            draw_position(first, (p + n - 1) % n, kNormalAttr);
            draw_position(first, (p + 1) % n, kNormalAttr);
            adjportold[barno] = p;
            draw_position(first, p, kSelectedAttr);
        }
        adjno = first + p;
        const unsigned char code = FDATA.ADJ_Data[0][adjno];
        bamove(adjno, kValueCol, bar_row(p), kBarCol, kSelectedAttr);

        if (!screen.colour_family) {
            // Geometry family: the selected value goes out before every key.
            send(code, p);
        }
        data2keycheck();
        if (screen.colour_family) {
            // Colour family: only a value key sends.
            switch (kbdval) {
                case kScanLeft:
                case kScanRight:
                case kScanHome:
                case kScanEnd:
                case kScanPgUp:
                case kScanPgDn:
                    send(code, p);
                    break;
                default:
                    break;
            }
        }
        if (kbdval == kCharEsc || kbdval == kCharEnter) return kbdval;
    }
}
