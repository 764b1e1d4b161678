// The default geometry table: six signed values per timing mode, edited in decimal on
// a full white-on-black screen, 8 modes to a page. The cursor's column and row on the
// page are kept from one use of the editor to the next.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "editors/editors.h"
#include "editors/table_editor.h"
#include "model/model_files.h"
#include "model/sfd.h"
#include "console/conio.h"
#include "console/saved_area.h"
#include "process/reset.h"
#include "screen/draw.h"
#include "screen/screen.h"
#include "screen/widgets.h"

int HWORK = 0;
int VWORK = 0;

namespace {

platform::StartValues default_geometry_start_values(HWORK, VWORK);

constexpr int kPageRows = 8;
constexpr int BASEX = 19;
constexpr int BASEY = 7;
constexpr int HMAX = 6;

const int16_t kDefXarray[7] = {9, 9, 9, 9, 9, 9, 9};
const int16_t kDefYarray[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
const char* const kDefHead[HMAX] = {"H_POSI", "H_SIZE", "V_POSI", "V_SIZE", " PCC ", " T/Z "};

int cell_x(int c) { return BASEX + 10 * c; }
int cell_y(int r) { return BASEY + 2 * r; }

}  // namespace

void default_sc(int page, const int16_t (*val)[6]) {
    const int first = kPageRows * page;
    textattr(0x0F);
    for (int i = 1; i <= kPageRows; ++i) {
        gotoxy(7, 5 + 2 * i);
        if (first + i <= kModeCount) cprintf("MODE %-2d", first + i);
        else cputs("       ");
    }
    put_text(12, 24, "Quit:ESC                        Save & Quit:F10");
    for (int r = 0; r < kPageRows; ++r) {
        for (int c = 0; c < HMAX; ++c) {
            gotoxy(cell_x(c), cell_y(r));
            if (first + r < kModeCount) {
                textattr(0x70);
                cprintf("%3d", val[first + r][c]);
            } else {
                textattr(0x0F);
                cputs("   ");
            }
        }
    }
}

void default_run() {
    using Copy = int16_t[kModeCount][HMAX];
    const auto load = [](Copy& WORK_VAL) { std::memcpy(WORK_VAL, FDATA.Cal_Mnt, sizeof WORK_VAL); };
    const auto run = [](Copy& WORK_VAL) {
        int page = 0;
        default_sc(page, WORK_VAL);

        // The loop counts rows over the whole table; the page follows the cursor's mode.
        int CURX = HWORK + 1;
        int CURY = VWORK;

        TableNav nav;
        nav.cols = HMAX;
        nav.rows = kModeCount;
        nav.esc_x = 17;
        nav.esc_y = 23;
        nav.rest_attr = 0x70;
        nav.spot = [](int curx, int cury) {
            return CellSpot{cell_x(curx - 1), cell_y(cury % kPageRows), 3};
        };
        nav.follow = [&](int cury) {
            VWORK = cury % kPageRows;
            if (cury / kPageRows != page) {
                page = cury / kPageRows;
                default_sc(page, WORK_VAL);
            }
        };
        nav.edit = [&](int curx, int cury, const CellSpot& cell) {
            change_attr(cell.x, cell.y, 3, 0x40);
            if (iedittext(cell.x, cell.y, 3, 0, 4) == -1) {
                gotoxy(cell.x, cell.y);
                cprintf("%3d", WORK_VAL[cury][curx - 1]);
            } else {
                WORK_VAL[cury][curx - 1] = read_scrn(cell.x, cell.y, 3);
            }
            change_attr(cell.x, cell.y, 3, 0x20);
        };

        const int done = table_run(nav, CURX, CURY);
        HWORK = CURX - 1;
        VWORK = CURY % kPageRows;
        return done == 1;
    };
    const auto keep = [](const Copy& WORK_VAL) { std::memcpy(FDATA.Cal_Mnt, WORK_VAL, sizeof WORK_VAL); };
    edit_copy<Copy>({"Cal_Mnt", FDATA.Cal_Mnt}, load, run, keep);
}

int default_info() {
    platform::SavedArea under(1, 1, 80, 25);
    window(1, 1, 80, 25);
    textcolor(15);
    textbackground(0);
    clrscr();
    put_text(5, 2, " Default Value ");
    put_text(5, 3, "===============");
    Text_Tag(5, 4, 7, 9, kDefXarray, kDefYarray);
    put_text(7, 5, " MODE ");
    for (int c = 0; c < HMAX; ++c) put_text(17 + 10 * c, 5, kDefHead[c]);
    default_run();
    under.restore();
    return 1;
}
