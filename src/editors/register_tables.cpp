// The register tables of the deflection controller and the video pre-amplifier
// (sub-address, largest value and default of every register), and the colour table.
#include <cstdint>

#include "editors/editors.h"
#include "editors/table_editor.h"
#include "model/model_files.h"
#include "model/sfd.h"
#include "console/conio.h"
#include "screen/draw.h"
#include "screen/screen.h"

namespace {

constexpr int kRegRows = 3;
constexpr int kRegCols = 22;
constexpr int kRegBandCols = 11;

const int16_t kRegXarray[12] = {8, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4};
const int16_t kRegYarray[2] = {1, 3};
const char* const kRegRowLabel[kRegRows] = {" ADDR ", "  MAX  ", "DEFAULT"};

// Column headers of both bands, the label column's "    " first; band 2 ends with
// the blank header of column 21.
const char* const kQxsyncHead[2][12] = {
    {"    ", "DUTY", " HS", " HP", "PBAL", "PARA", "SPCT", "SPCB", "HTOP", "HBOT", "SPCC", "TRAP"},
    {"    ", " VS", " VP", "V_LS", "V_LC", "H_MO", "V_MO", "HDFA", "HDFP", "VDFA", "SYS", "    "},
};
const char* const kVideoHead[2][12] = {
    {"    ", "Ft1", "Ft2", "Ft3", "Ft4", "Ft5", "Ft6", "Ft7", "Ft8", "Ft9", "Ft10", "Ft11"},
    {"    ", "Ft12", "Ft13", "Ft14", "Ft15", "Ft16", "Ft17", "Ft18", "Ft19", "Ft20", "Ft21", "    "},
};

// One register table editor, over either chip's table.
void register_table(const char* name, uint8_t (&table)[kRegRows][kRegCols], const char* const (&head)[2][12]) {
    using Copy = int16_t[kRegRows][kRegCols];
    const Grid g = make_grid(6, 7, 12, kRegXarray, 2, kRegYarray);
    const auto load = [&table](Copy& DATA) {
        for (int r = 0; r < kRegRows; ++r)
            for (int c = 0; c < kRegCols; ++c) DATA[r][c] = table[r][c];
    };
    const auto run = [&g, &head](Copy& DATA) {
        // Both frames first, in the colour in force; then the labels and the values.
        draw_bands(g, 2, 8, &head[0][0], kRegRows, kRegRowLabel, &DATA[0][0], kRegCols, kRegBandCols);

        TableNav nav;
        nav.cols = kRegBandCols;
        nav.rows = 6;
        nav.spot = [&g](int curx, int cury) {
            // In band 2 the cursor also covers the blank after the two digits.
            const int band = cury / 3;
            return CellSpot{g.sx + g.X_POSI[curx] + 1, g.sy + cury + 3 + 5 * band, band == 0 ? 2 : 3};
        };
        nav.edit = [&DATA](int curx, int cury, const CellSpot& cell) {
            hex_cell_edit(cell.x, cell.y, &DATA[cury % 3][kRegBandCols * (cury / 3) + curx - 1], true);
        };
        int CURX = 1, CURY = 0;
        return table_run(nav, CURX, CURY) == 1;
    };
    const auto keep = [&table](const Copy& DATA) {
        for (int r = 0; r < kRegRows; ++r)
            for (int c = 0; c < kRegCols; ++c) table[r][c] = static_cast<uint8_t>(DATA[r][c]);
    };
    edit_copy<Copy>({name, table}, {6, 7, 70, 21}, load, run, keep);
}

constexpr int kColorRows = 14;   // row 14 of Color_Data is carried unchanged
const int16_t kColorXarray[3] = {13, 8, 8};
const int16_t kColorYarray[2] = {1, 14};
const char* const kColorRowLabel[kColorRows] = {
    " Red-1 ", " Green-1 ", " Blue-1 ", " Red-2 ", " Green-2 ", " Blue-2 ", " Red-3 ",
    " Green-3 ", " Blue-3 ", " SUB CON ", " SUB BRT ", " EXT-CONT ", " EXT-BRT", " ABL"};

}  // namespace

int TDA4856_info() {
    register_table("QXSYNC_Data", FDATA.QXSYNC_Data, kQxsyncHead);
    return 1;
}

int M52742_info() {
    register_table("Video_Data", FDATA.Video_Data, kVideoHead);
    return 1;
}

int color_info() {
    using Copy = int16_t[kColorRows][2];
    const Grid g = make_grid(10, 6, 3, kColorXarray, 2, kColorYarray);
    const auto load = [](Copy& DATA) {
        for (int r = 0; r < kColorRows; ++r)
            for (int c = 0; c < 2; ++c) DATA[r][c] = FDATA.Color_Data[r][c];
    };
    const auto run = [&g](Copy& DATA) {
        grid_frame(g, g.sy);
        textcolor(14);
        put_text(11, 7, "   ITEM ");
        put_text(25, 7, " DRIVE");
        put_text(34, 7, " BIAS ");
        for (int r = 0; r < kColorRows; ++r) put_text(g.sx + 2, g.sy + 3 + r, kColorRowLabel[r]);
        textcolor(15);
        for (int r = 0; r < kColorRows; ++r)
            for (int c = 1; c <= 2; ++c) put_hex2(g.sx + g.X_POSI[c] + 3, g.sy + 3 + r, DATA[r][c - 1]);

        TableNav nav;
        nav.cols = 2;
        nav.rows = kColorRows;
        nav.wrap_rows = true;
        nav.spot = [&g](int curx, int cury) {
            return CellSpot{g.sx + g.X_POSI[curx] + 3, g.sy + cury + 3, 2};
        };
        nav.edit = [&DATA](int curx, int cury, const CellSpot& cell) {
            hex_cell_edit(cell.x, cell.y, &DATA[cury][curx - 1], false);
        };
        int CURX = 1, CURY = 0;
        return table_run(nav, CURX, CURY) == 1;
    };
    const auto keep = [](const Copy& DATA) {
        for (int r = 0; r < kColorRows; ++r)
            for (int c = 0; c < 2; ++c) FDATA.Color_Data[r][c] = static_cast<uint8_t>(DATA[r][c]);
    };
    return edit_copy<Copy>({"Color_Data", FDATA.Color_Data}, {10, 6, 42, 23}, load, run, keep);
}

const char* register_label(bool video, int k) {
    if (k < 0 || k >= kRegCols) return "";
    const char* const (&head)[2][12] = video ? kVideoHead : kQxsyncHead;
    return head[k / kRegBandCols][1 + k % kRegBandCols];
}

const char* color_label(int row) { return row >= 0 && row < kColorRows ? kColorRowLabel[row] : ""; }
