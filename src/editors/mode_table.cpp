// The timing-mode table: 30 modes, ten visible at a time in a scrolling window, with
// hexadecimal addresses, decimal frequencies and three fields stepped with Enter.
// The working factory and user modes are counted and kept within their limits.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "editors/editors.h"
#include "editors/table_editor.h"
#include "model/model_files.h"
#include "model/sfd.h"
#include "platform/conio.h"
#include "platform/saved_area.h"
#include "screen/draw.h"
#include "screen/screen.h"
#include "screen/widgets.h"

namespace {

constexpr int kModes = 30;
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

const char* polarity_text(int p) {
    switch (p) {
        case 0: return "N , N";
        case 1: return "P , N";
        case 2: return "N , P";
        default: return "P , P";
    }
}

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

int mode_info() {
    const Grid g = make_grid(5, 8, 8, kModeXarray, 2, kModeYarray);
    int start = 0;
    int CURX = 1, CURY = 0;   // CURY counts modes here; its window row is CURY - start
    int Fac_Mode_Num = 0, Usr_Mode_Num = 0;

    Mode_Save* DATA = new (std::nothrow) Mode_Save[kModes];
    if (DATA == nullptr) {
        cputs("\a\a\a");
        message(10, 10, " Memory overflow ");
        return -1;
    }
    std::memcpy(DATA, FDATA.MData, sizeof FDATA.MData);
    for (int m = 0; m < kModes; ++m) {
        if (DATA[m].Work == 0) continue;
        if (DATA[m].Fac_Usr != 0) ++Fac_Mode_Num;
        else ++Usr_Mode_Num;
    }

    platform::SavedArea under(5, 8, 76, 21);
    grid_frame(g, g.sy);
    mode_list_sc(5, 8, start, kModes, kOneDisp, DATA);

    TableNav nav;
    nav.cols = 7;
    nav.rows = kModes;
    nav.spot = [&](int curx, int cury) {
        return CellSpot{field_x(g, curx), g.sy + (cury - start) + 3, kFieldWidth[curx]};
    };
    // Keep the cursor's mode in the window, scrolling it one mode at a time.
    nav.follow = [&](int cury) {
        const int old = start;
        if (cury < start) start = cury;
        if (cury >= start + kOneDisp) start = cury - kOneDisp + 1;
        if (start != old) mode_list_sc(5, 8, start, kModes, kOneDisp, DATA);
    };
    nav.edit = [&](int curx, int cury, const CellSpot& cell) {
        Mode_Save& m = DATA[cury];
        textattr(0x4F);
        gotoxy(cell.x, cell.y);
        switch (curx) {
            case 1:
            case 2: {
                int16_t v = m.Address[curx - 1];
                hex_cell_edit(cell.x, cell.y, &v, true);
                m.Address[curx - 1] = static_cast<uint8_t>(v);
                break;
            }
            case 3:
            case 4: {
                change_attr(cell.x, cell.y, 6, 0x40);
                if (fedittext(cell.x, cell.y, 6, 15, 4) == 1)
                    m.Frequency[curx - 3] = fread_scrn(cell.x, cell.y, 6);
                // The field shows the frequency it now holds, as the window does.
                char text[16];
                field_text(m, curx, text);
                put_text(cell.x, cell.y, text);
                change_attr(cell.x, cell.y, kFieldPaint[curx], 0x10);
                change_attr(cell.x, cell.y, 6, 0x20);
                break;
            }
            case 5:
                m.Polarity = static_cast<int8_t>(((m.Polarity + 1) % 4 + 4) % 4);
                mode_list_sc(5, 8, start, kModes, kOneDisp, DATA);
                break;
            case 6:
                if (m.Work == 0) break;
                if (m.Fac_Usr != 0) {
                    if (Usr_Mode_Num < kUsrModeLimit) {
                        m.Fac_Usr = 0;
                        put_text(cell.x, cell.y, "USR");
                        ++Usr_Mode_Num;
                        --Fac_Mode_Num;
                    } else {
                        message(10, 15, " Can't exceed User Mode 23 ");
                    }
                } else {
                    if (Fac_Mode_Num < kFacModeLimit) {
                        m.Fac_Usr = 1;
                        put_text(cell.x, cell.y, "FAC");
                        ++Fac_Mode_Num;
                        --Usr_Mode_Num;
                    } else {
                        message(10, 15, " Can't exceed Factory Mode 15 ");
                    }
                }
                break;
            default:
                if (m.Work != 0) {
                    if (m.Fac_Usr != 0) --Fac_Mode_Num;
                    else --Usr_Mode_Num;
                    m.Work = 0;
                    put_text(cell.x, cell.y, " NO");
                } else if (Fac_Mode_Num + Usr_Mode_Num < kWorkModeLimit) {
                    if (m.Fac_Usr != 0) ++Fac_Mode_Num;
                    else ++Usr_Mode_Num;
                    m.Work = 1;
                    put_text(cell.x, cell.y, "YES");
                } else {
                    message(10, 15, " Can't exceed 17 mode working ");
                }
                break;
        }
        textattr(0x1F);
    };

    if (table_run(nav, CURX, CURY) == 1) {
        std::memcpy(FDATA.MData, DATA, sizeof FDATA.MData);
        data_save_auto();
    }

    under.restore();
    delete[] DATA;
    return 1;
}
