// The table editor pattern: a ruled blue grid, a green cursor cell walked with the
// arrows, a red cell while a value is retyped, F10 to keep the working copy, Esc to
// drop it after a question. adj_info, the adjustment command table, is the first
// screen built on it.
#include "editors/table_editor.h"

#include <cstdio>

#include "editors/editors.h"
#include "model/model_files.h"
#include "model/sfd.h"
#include "console/conio.h"
#include "console/keys.h"
#include "screen/draw.h"
#include "screen/screen.h"
#include "screen/widgets.h"

const char* const kDontSaveQuestion = " Don't save and Exit ? : ( Y / N )  ";

Grid make_grid(int sx, int sy, int xnum, const int16_t* xarray, int ynum, const int16_t* yarray) {
    Grid g;
    g.sx = sx;
    g.sy = sy;
    g.xnum = xnum;
    g.xarray = xarray;
    g.ynum = ynum;
    g.yarray = yarray;
    g.X_POSI[0] = 1;
    for (int i = 1; i < xnum; ++i) g.X_POSI[i] = g.X_POSI[i - 1] + xarray[i - 1] + 1;
    for (int i = 0; i < xnum; ++i) g.XWIDTH += xarray[i] + 1;
    for (int j = 0; j < ynum; ++j) g.YWIDTH += yarray[j] + 1;
    return g;
}

void grid_frame(const Grid& g, int top) {
    textbackground(1);
    window(g.sx, top, g.sx + g.XWIDTH, top + g.YWIDTH);
    clrscr();
    window(1, 1, 80, 25);
    Text_Tag(g.sx, top, g.xnum, g.ynum, g.xarray, g.yarray);
}

void draw_bands(const Grid& g, int bands, int step, const char* const* head, int rows,
                const char* const* row_labels, const int16_t* data, int stride, int band_cols) {
    for (int b = 0; b < bands; ++b) grid_frame(g, g.sy + step * b);
    textcolor(14);
    for (int b = 0; b < bands; ++b) {
        const int top = g.sy + step * b;
        for (int i = 0; i < g.xnum; ++i) put_text(g.sx + g.X_POSI[i], top + 1, head[b * g.xnum + i]);
        for (int r = 0; r < rows; ++r) put_text(g.sx + 1, top + 3 + r, row_labels[r]);
    }
    textcolor(15);
    for (int b = 0; b < bands; ++b)
        for (int r = 0; r < rows; ++r)
            for (int j = 0; j < band_cols; ++j)
                put_hex2(g.sx + g.X_POSI[j + 1] + 1, g.sy + step * b + 3 + r, data[r * stride + band_cols * b + j]);
}

void hex_cell_edit(int x, int y, int16_t* val, bool bell) {
    change_attr(x, y, 2, 0x40);
    textattr(0x4F);
    Iedit(x, y, val, 2, 16);
    gotoxy(x, y);
    cprintf(bell ? "%02X\a" : "%02X", static_cast<unsigned>(*val) & 0xFFu);
    change_attr(x, y, 2, 0x20);
}

int table_run(const TableNav& nav, int& CURX, int& CURY) {
    for (;;) {
        const CellSpot cell = nav.spot(CURX, CURY);
        change_attr(cell.x, cell.y, cell.width, 0x20);
        const int ch = bioskey(0);
        change_attr(cell.x, cell.y, cell.width, nav.rest_attr);

        const int row_before = CURY;
        switch (ch) {
            case platform::kKeyUp:
                if (CURY > 0) --CURY;
                else if (nav.wrap_rows) CURY = nav.rows - 1;
                break;
            case platform::kKeyDown:
                if (CURY < nav.rows - 1) ++CURY;
                else if (nav.wrap_rows) CURY = 0;
                break;
            case platform::kKeyLeft:
                CURX = CURX > 1 ? CURX - 1 : nav.cols;
                break;
            case platform::kKeyRight:
                CURX = CURX < nav.cols ? CURX + 1 : 1;
                break;
            case platform::kKeyEnter:
                nav.edit(CURX, CURY, cell);
                break;
            case platform::kKeyF10:
                return 1;
            case platform::kKeyEsc:
                if (yes_no(nav.esc_x, nav.esc_y, kDontSaveQuestion) == 1) return 0;
                break;
            default:
                break;
        }
        if (CURY != row_before && nav.follow) nav.follow(CURY);
    }
}

// ---------------------------------------------------------------------------
// ADJ. INFO: the adjustment command table, 3 rows of 39 shown bytes (the 40th byte
// of each row is carried unchanged), in three bands of 13 columns.

namespace {

constexpr int kAdjRows = 3;
constexpr int kAdjCols = 39;
constexpr int kAdjBandCols = 13;

const int16_t kAdjXarray[14] = {8, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4};
const int16_t kAdjYarray[2] = {1, 3};

const char* const kAdjHead[3][14] = {
    {"    ", " HP", " HS", " VP", " VS", "PCC", "TRA", "PBL", "KBL", "TOP", "BOT", "HMO", "VMO", "CON"},
    {"    ", "BRT", "ABL", "R_D", "G_D", "B_D", "SCO", "R_B", "G_B", "B_B", "SBR", "G2 ", "TIL", "HV "},
    {"    ", "HSp", " ", " ", " ", " ", " ", " ", " ", " ", " ", " ", " ", " "},
};
const char* const kAdjRowLabel[kAdjRows] = {" VCP ", " MAXMSB ", " MAXLSB "};

}  // namespace

int adj_info() {
    using Copy = int16_t[kAdjRows][kAdjCols];
    const Grid g = make_grid(3, 5, 14, kAdjXarray, 2, kAdjYarray);
    const auto load = [](Copy& DATA) {
        for (int r = 0; r < kAdjRows; ++r)
            for (int c = 0; c < kAdjCols; ++c) DATA[r][c] = FDATA.ADJ_Data[r][c];
    };
    const auto run = [&g](Copy& DATA) {
        // All frames first, in the colour in force; then the labels and the values.
        draw_bands(g, 3, 7, &kAdjHead[0][0], kAdjRows, kAdjRowLabel, &DATA[0][0], kAdjCols, kAdjBandCols);

        TableNav nav;
        nav.cols = kAdjBandCols;
        nav.rows = 9;
        nav.esc_x = 22;
        nav.esc_y = 19;
        nav.spot = [&g](int curx, int cury) {
            // Bands are 7 lines apart: rows 0-2 on lines 8-10, 3-5 on 15-17, 6-8 on 22-24.
            return CellSpot{g.sx + g.X_POSI[curx] + 1, g.sy + cury + 3 + 4 * (cury / 3), 2};
        };
        nav.edit = [&DATA](int curx, int cury, const CellSpot& cell) {
            hex_cell_edit(cell.x, cell.y, &DATA[cury % 3][kAdjBandCols * (cury / 3) + curx - 1], true);
        };
        int CURX = 1, CURY = 0;
        return table_run(nav, CURX, CURY) == 1;
    };
    const auto keep = [](const Copy& DATA) {
        for (int r = 0; r < kAdjRows; ++r)
            for (int c = 0; c < kAdjCols; ++c) FDATA.ADJ_Data[r][c] = static_cast<uint8_t>(DATA[r][c]);
    };
    return edit_copy<Copy>({"ADJ_Data", FDATA.ADJ_Data}, {3, 5, 77, 25}, load, run, keep);
}
