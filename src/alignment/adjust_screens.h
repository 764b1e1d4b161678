// The six adjustment screens and the cycle they share.
#pragma once

// The mode number last entered at the FOS. ADJ prompt (offered there next time).
extern int mode_no;

// DIST. ADJ: geometry of one timing mode, geometric balance, MCU PWM values.
void fos_adj();
void balance1_adj();
void balance2_adj();
// COLOR ADJ: drive, bias, luminance.
void drive_adj();
void bias_adj();
void luminance_adj();

// One adjustment screen as the shared cycle sees it.
struct AdjScreen {
    int barno;         // the screen's number: adjport[barno], adjportmax[barno]
    int first_item;    // the item at position 0
    int items;         // number of positions
    int frame_bg;      // box background colour (text colour is always white)
    int frame_right;   // 1-based column of the frame's right edge (left is column 33)
    int frame_bottom;  // 1-based row of the frame's bottom edge (top is row 6)
    const char* title; // written on the frame's top row in white on blue
    int title_col;     // 1-based column of the title
    bool colour_family;  // true: send only after a value key; false: before every key
};

// Result of the cycle: Enter (0x0D) or Esc (0x1B) read in the key loop, or
// kAdjustAbandoned when the operator gave up waiting for the monitor.
constexpr int kAdjustAbandoned = -1;

// Load the screen's start values from SaveADJData, wait for the monitor, draw the
// frame, items and title, then run passes until Enter or Esc. The area is not
// cleared and nothing is stored: the caller runs its store sequence and leaves.
int adjust_cycle(const AdjScreen& screen);
