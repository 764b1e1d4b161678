// The data editors of the EDIT menu and the live chip control of the COMMAND menu.
// Each editor works on a copy of its table: the model record and the model file
// change only on F10 (chip control: on Tab), and Esc answered with Y drops the copy.
#pragma once
#include <cstdint>

#include "model/sfd.h"

// EDIT " ADJ.  INFO ": the adjustment command table ADJ_Data.
int adj_info();
// EDIT "uPC1888 INFO": the deflection controller's register table QXSYNC_Data.
int TDA4856_info();
// EDIT "TDA4887 INFO": the video pre-amplifier's register table Video_Data.
int M52742_info();
// EDIT " COLOR INFO ": the colour table Color_Data.
int color_info();
// EDIT " MODE INFO  ": the timing-mode table MData. 1 when it closes, -1 when the
// working copy could not be allocated.
int mode_info();
// EDIT " EDID  INFO ": the EDID block, its check-sum kept in the last byte.
int edid_info();
// EDIT "  DEFAULT   ": the default geometry table Cal_Mnt, full screen.
int default_info();
// COMMAND "CTRL uPC1888": registers of the deflection controller at 0x8C, live.
int ctrl_tda4856();
// COMMAND "CTRL PRE AMP": registers of the video pre-amplifier, at the chip address
// entered when the screen opens (0x88 offered).
int ctrl_preAmp();

// Paint the rows start to start + ONEDISP - 1 of the mode table DATA into the mode
// grid whose top-left corner is (sx, sy); rows at or beyond max are blanked.
int mode_list_sc(int sx, int sy, int start, int max, int ONEDISP, const Mode_Save* DATA);

// The default geometry editor's page painter and key loop; the cursor's column and
// row on the page outlive the editor for the whole run.
void default_sc(int page, const int16_t (*val)[6]);
void default_run();
extern int HWORK;
extern int VWORK;

// Describe the register of sub-address datay beside the data cell at (lx, ly + 1):
// its description, its maximum and (in the data cell) its default, which is
// returned. qxtext_dsp covers the deflection controller, qxtext_dsp1 the
// pre-amplifier.
int qxtext_dsp(int lx, int ly, int datay);
int qxtext_dsp1(int lx, int ly, int datay);

// The labels the table editors give: column k (0 to 21) of the deflection controller's
// (video false) or the pre-amplifier's register table, and row 0 to 13 of the colour
// table; "" elsewhere. As shown, blanks included.
const char* register_label(bool video, int k);
const char* color_label(int row);
// A mode's Polarity as the mode table shows it: "N , N", "P , N", "N , P", and
// "P , P" for 3 and every other value.
const char* polarity_text(int p);
