// The EDID block: 8 rows of 16 hexadecimal bytes. The last byte always holds the
// check-sum that makes the 128 bytes add up to a multiple of 256 (EDID standard).
#include <cstdint>

#include "editors/editors.h"
#include "editors/table_editor.h"
#include "model/model_files.h"
#include "model/sfd.h"
#include "console/conio.h"
#include "screen/draw.h"
#include "screen/screen.h"

namespace {

const int16_t kEdidXarray[17] = {4, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3};
const int16_t kEdidYarray[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
const char* const kEdidColHead[16] = {" 0", " 1", " 2", " 3", " 4", " 5", " 6", " 7",
                                      " 8", " 9", " A", " B", " C", " D", " E", " F"};
const char* const kEdidRowLabel[8] = {" 0 ", " 1 ", " 2 ", " 3 ", " 4 ", " 5 ", " 6 ", " 7 "};

// Byte 127 becomes the check-sum of bytes 0 to 126 and is shown in its cell.
void keep_check(int16_t (&DATA)[8][16]) {
    unsigned sum = 0;
    for (int n = 0; n < 127; ++n) sum += static_cast<unsigned>(DATA[n / 16][n % 16]) & 0xFFu;
    const int Check = static_cast<int>((256 - sum % 256) % 256);
    DATA[7][15] = static_cast<int16_t>(Check);
    textattr(0x1F);
    put_hex2(74, 22, Check);
}

}  // namespace

int edid_info() {
    using Copy = int16_t[8][16];
    const Grid g = make_grid(7, 5, 17, kEdidXarray, 9, kEdidYarray);
    const auto load = [](Copy& DATA) {
        for (int n = 0; n < 128; ++n) DATA[n / 16][n % 16] = static_cast<uint8_t>(FDATA.DDC_Data.DATA[n]);
    };
    const auto run = [&g](Copy& DATA) {
        grid_frame(g, g.sy);
        textcolor(14);
        put_text(8, 6, "EDID");
        for (int c = 0; c < 16; ++c) put_text(13 + 4 * c, 6, kEdidColHead[c]);
        for (int r = 0; r < 8; ++r) put_text(8, 8 + 2 * r, kEdidRowLabel[r]);

        getch();
        textcolor(15);
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 16; ++c) put_hex2(14 + 4 * c, 8 + 2 * r, DATA[r][c]);
        getch();
        keep_check(DATA);

        TableNav nav;
        nav.cols = 16;
        nav.rows = 8;
        nav.wrap_rows = true;
        nav.spot = [&g](int curx, int cury) {
            return CellSpot{g.sx + g.X_POSI[curx] + 1, g.sy + 3 + 2 * cury, 2};
        };
        nav.edit = [&DATA](int curx, int cury, const CellSpot& cell) {
            hex_cell_edit(cell.x, cell.y, &DATA[cury][curx - 1], true);
            keep_check(DATA);
            // The cursor stays on the edited cell, the check-sum's own included.
            change_attr(cell.x, cell.y, 2, 0x20);
        };
        int CURX = 1, CURY = 0;
        return table_run(nav, CURX, CURY) == 1;
    };
    const auto keep = [](const Copy& DATA) {
        for (int n = 0; n < 128; ++n) FDATA.DDC_Data.DATA[n] = static_cast<int8_t>(DATA[n / 16][n % 16]);
    };
    return edit_copy<Copy>({"DDC_Data", FDATA.DDC_Data.DATA}, {7, 5, 76, 23}, load, run, keep);
}
