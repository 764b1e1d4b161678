// The timing-mode table: 30 modes, ten visible at a time in a scrolling window, with
// hexadecimal addresses, decimal frequencies and three fields stepped with Enter.
// The working factory and user modes are counted and kept within their limits.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "editors/editors.h"
#include "editors/table_editor.h"
#include "model/model_files.h"
#include "model/sfd.h"
#include "console/conio.h"
#include "screen/draw.h"
#include "screen/screen.h"
#include "screen/widgets.h"

namespace {

constexpr int kOneDisp = 10;

// Limits on working modes: factory modes, user modes and all together.
constexpr int kFacModeLimit = 15;
constexpr int kUsrModeLimit = 23;
constexpr int kWorkModeLimit = 17;

const int16_t kModeXarray[8] = {7, 8, 8, 8, 8, 8, 8, 8};
const int16_t kModeYarray[2] = {1, 10};
const char* const kModeHead[8] = {" Mode  ", " ADDR_H", " ADDR_L ", " H FREQ ", " V FREQ ",
                                  "Pol.(HV)", " F / U ", " WORK "};

// Field f (1 ADDR_H to 7 WORK): how many characters the cursor covers and how many
// the window writes (a frequency may take 7 characters, "-123.45", and is padded to
// them so that nothing of a longer earlier text stays behind when the window scrolls).
constexpr int kFieldWidth[8] = {0, 2, 2, 6, 6, 6, 3, 3};
constexpr int kFieldPaint[8] = {0, 2, 2, 7, 7, 5, 3, 3};

// Screen column of field f (1 to 7) in the grid at sx: one after the column's
// start, two more for the addresses.
int field_x(const Grid& g, int f) { return g.sx + g.X_POSI[f] + 1 + (f <= 2 ? 2 : 0); }


// The text of field f (1 to 7) of a mode, padded to the width the window writes.
void field_text(const Mode_Save& m, int f, char (&out)[16]) {
    char t[32];
    switch (f) {
        case 1: std::snprintf(t, sizeof t, "%02X", m.Address[0]); break;
        case 2: std::snprintf(t, sizeof t, "%02X", m.Address[1]); break;
        case 3:
        case 4: {
            const float v = m.Frequency[f - 3];
            if (std::fabs(static_cast<double>(v)) >= 999.99) std::snprintf(t, sizeof t, "00000");
            else std::snprintf(t, sizeof t, "%6.2f", static_cast<double>(v));
            break;
        }
        case 5: std::snprintf(t, sizeof t, "%s", polarity_text(m.Polarity)); break;
        case 6: std::snprintf(t, sizeof t, "%s", m.Fac_Usr != 0 ? "FAC" : "USR"); break;
        default: std::snprintf(t, sizeof t, "%s", m.Work != 0 ? "YES" : " NO"); break;
    }
    size_t n = 0;
    for (; t[n] != '\0' && n + 1 < sizeof out; ++n) out[n] = t[n];
    for (; n < static_cast<size_t>(kFieldPaint[f]); ++n) out[n] = ' ';
    out[n] = '\0';
}

}  // namespace

const char* polarity_text(int p) {
    switch (p) {
        case 0: return "N , N";
        case 1: return "P , N";
        case 2: return "N , P";
        default: return "P , P";
    }
}

int mode_list_sc(int sx, int sy, int start, int max, int ONEDISP, const Mode_Save* DATA) {
    const Grid g = make_grid(sx, sy, 8, kModeXarray, 2, kModeYarray);
    textcolor(14);
    textbackground(1);
    for (int i = 0; i < 8; ++i) put_text(sx + g.X_POSI[i], sy + 1, kModeHead[i]);
    for (int i = 0; i < ONEDISP; ++i) {
        char label[16];
        if (start + i < max) std::snprintf(label, sizeof label, "MODE%2d", start + i + 1);
        else std::snprintf(label, sizeof label, "      ");
        gotoxy(sx + 2, sy + 3 + i);
        cprintf("%6s", label);
    }
    textcolor(15);
    for (int f = 1; f <= 7; ++f) {
        for (int i = 0; i < ONEDISP; ++i) {
            char text[16];
            if (start + i < max) field_text(DATA[start + i], f, text);
            else std::snprintf(text, sizeof text, "%*s", kFieldPaint[f] < 5 ? 5 : kFieldPaint[f], "");
            put_text(field_x(g, f), sy + 3 + i, text);
        }
    }
    return 1;
}

namespace {

// The working copy of mode_info: the table and how many of its working modes are
// factory and user modes.
struct ModeCopy {
    Mode_Save DATA[kModeCount];
    int Fac_Mode_Num = 0, Usr_Mode_Num = 0;
};

// ADDR_H and ADDR_L (field 1 or 2): retyped in hexadecimal.
void edit_address(Mode_Save& m, int field, const CellSpot& cell) {
    int16_t v = m.Address[field - 1];
    hex_cell_edit(cell.x, cell.y, &v, true);
    m.Address[field - 1] = static_cast<uint8_t>(v);
}

// H FREQ and V FREQ (field 3 or 4): retyped in decimal; Esc keeps the old value. The
// field shows the frequency it now holds, as the window does.
void edit_frequency(Mode_Save& m, int field, const CellSpot& cell) {
    change_attr(cell.x, cell.y, 6, 0x40);
    if (fedittext(cell.x, cell.y, 6, 15, 4) == 1) m.Frequency[field - 3] = fread_scrn(cell.x, cell.y, 6);
    char text[16];
    field_text(m, field, text);
    put_text(cell.x, cell.y, text);
    change_attr(cell.x, cell.y, kFieldPaint[field], 0x10);
    change_attr(cell.x, cell.y, 6, 0x20);
}

// Pol.(HV): the next of the four polarities; the window is painted again.
void step_polarity(ModeCopy& copy, Mode_Save& m, int start) {
    m.Polarity = static_cast<int8_t>(((m.Polarity + 1) % 4 + 4) % 4);
    mode_list_sc(5, 8, start, kModeCount, kOneDisp, copy.DATA);
}

// F / U: a working mode changes between factory and user mode while the other kind
// has room left.
void toggle_fac_usr(ModeCopy& copy, Mode_Save& m, const CellSpot& cell) {
    if (m.Work == 0) return;
    if (m.Fac_Usr != 0) {
        if (copy.Usr_Mode_Num < kUsrModeLimit) {
            m.Fac_Usr = 0;
            put_text(cell.x, cell.y, "USR");
            ++copy.Usr_Mode_Num;
            --copy.Fac_Mode_Num;
        } else {
            message(10, 15, " Can't exceed User Mode 23 ");
        }
    } else {
        if (copy.Fac_Mode_Num < kFacModeLimit) {
            m.Fac_Usr = 1;
            put_text(cell.x, cell.y, "FAC");
            ++copy.Fac_Mode_Num;
            --copy.Usr_Mode_Num;
        } else {
            message(10, 15, " Can't exceed Factory Mode 15 ");
        }
    }
}

// WORK: a mode stops working, or starts while fewer than the limit work.
void toggle_work(ModeCopy& copy, Mode_Save& m, const CellSpot& cell) {
    if (m.Work != 0) {
        if (m.Fac_Usr != 0) --copy.Fac_Mode_Num;
        else --copy.Usr_Mode_Num;
        m.Work = 0;
        put_text(cell.x, cell.y, " NO");
    } else if (copy.Fac_Mode_Num + copy.Usr_Mode_Num < kWorkModeLimit) {
        if (m.Fac_Usr != 0) ++copy.Fac_Mode_Num;
        else ++copy.Usr_Mode_Num;
        m.Work = 1;
        put_text(cell.x, cell.y, "YES");
    } else {
        message(10, 15, " Can't exceed 17 mode working ");
    }
}

// Enter on field curx (1 to 7) of mode cury.
void edit_field(ModeCopy& copy, int curx, int cury, int start, const CellSpot& cell) {
    Mode_Save& m = copy.DATA[cury];
    textattr(0x4F);
    gotoxy(cell.x, cell.y);
    switch (curx) {
        case 1:
        case 2: edit_address(m, curx, cell); break;
        case 3:
        case 4: edit_frequency(m, curx, cell); break;
        case 5: step_polarity(copy, m, start); break;
        case 6: toggle_fac_usr(copy, m, cell); break;
        default: toggle_work(copy, m, cell); break;
    }
    textattr(0x1F);
}

}  // namespace

int mode_info() {
    const Grid g = make_grid(5, 8, 8, kModeXarray, 2, kModeYarray);
    const auto load = [](ModeCopy& copy) {
        std::memcpy(copy.DATA, FDATA.MData, sizeof FDATA.MData);
        for (const Mode_Save& m : copy.DATA) {
            if (m.Work == 0) continue;
            if (m.Fac_Usr != 0) ++copy.Fac_Mode_Num;
            else ++copy.Usr_Mode_Num;
        }
    };
    const auto run = [&g](ModeCopy& copy) {
        int start = 0;
        grid_frame(g, g.sy);
        mode_list_sc(5, 8, start, kModeCount, kOneDisp, copy.DATA);

        TableNav nav;
        nav.cols = 7;
        nav.rows = kModeCount;
        // CURY counts modes; its window row is CURY - start.
        nav.spot = [&](int curx, int cury) {
            return CellSpot{field_x(g, curx), g.sy + (cury - start) + 3, kFieldWidth[curx]};
        };
        // Keep the cursor's mode in the window, scrolling it one mode at a time.
        nav.follow = [&](int cury) {
            const int old = start;
            if (cury < start) start = cury;
            if (cury >= start + kOneDisp) start = cury - kOneDisp + 1;
            if (start != old) mode_list_sc(5, 8, start, kModeCount, kOneDisp, copy.DATA);
        };
        nav.edit = [&](int curx, int cury, const CellSpot& cell) { edit_field(copy, curx, cury, start, cell); };
        int CURX = 1, CURY = 0;
        return table_run(nav, CURX, CURY) == 1;
    };
    const auto keep = [](const ModeCopy& copy) { std::memcpy(FDATA.MData, copy.DATA, sizeof FDATA.MData); };
    // No memory for the working copy: three bells and a note, nothing else drawn.
    const std::unique_ptr<ModeCopy> work(new (std::nothrow) ModeCopy());
    if (work == nullptr) {
        cputs("\a\a\a");
        message(10, 10, " Memory overflow ");
        return -1;
    }
    return edit_copy({"MData", FDATA.MData}, {5, 8, 76, 21}, *work, load, run, keep);
}
