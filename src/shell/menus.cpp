// Pull-down menus: the main bar, the drop-downs, the main screen's fixed frame and
// the save and restore of the cells under a drop-down.
#include "shell/menus.h"

#include <cctype>
#include <cstring>
#include <optional>

#include "journal/journal.h"
#include "model/model_files.h"
#include "console/conio.h"
#include "console/keys.h"
#include "process/reset.h"
#include "console/saved_area.h"
#include "console/textmem.h"
#include "screen/key_help.h"
#include "screen/screen.h"
#include "shell/units.h"

menu_frame frame[kMenuFrames] = {};

int16_t Marrow_choice = 0;
int16_t OMarrow_choice = 0;
int16_t arrow_choice = 0;
int16_t subcall = 0;

using platform::kCharEnter;
using platform::kCharEsc;
using platform::kCharSpace;
using platform::kScanDown;
using platform::kScanF2;
using platform::kScanLeft;
using platform::kScanRight;
using platform::kScanUp;

namespace {

// The cells under each drop-down, from its first showing until RestoreVideo.
std::optional<platform::SavedArea> under_frame[kMenuFrames];

platform::StartValues menus_start_values(frame, Marrow_choice, OMarrow_choice, arrow_choice, subcall);
// A reset starts from a fresh screen: cells kept from the last one are let go.
platform::StateReset forget_under_frames([] {
    for (auto& under : under_frame) {
        if (under) under->discard();
        under.reset();
    }
});

// Main-bar item k in the attribute.
void draw_bar_item(int k, int attr) {
    if (k < 0 || k >= frame[0].count) return;
    textattr(attr);
    GotoXY(13 * k + 2, 2);
    cputs(frame[0].menus[k]);
}

// Item k of drop-down no in the attribute.
void draw_item(int no, int k, int attr) {
    const menu_frame& f = frame[no];
    if (k < 0 || k >= f.count) return;
    textattr(attr);
    GotoXY(f.startx + 1, f.starty + 1 + k);
    cputs(f.menus[k]);
}

// The hot-key position (1-based) of the key's character in the menu, or 0.
int hot_key(int no, int ch) {
    const char* keys = frame[no].keys;
    if (keys == nullptr) return 0;
    return exist(keys, std::tolower(ch));
}

}  // namespace

int16_t MakeMenu(int no, const char* const* menus, const char* keys, int count, int x, int y,
                 int border) {
    if (no < 0 || no >= kMenuFrames) return 0;
    int len = 0;
    for (int i = 0; i < count; ++i) {
        const int l = static_cast<int>(std::strlen(menus[i]));
        if (l > len) len = l;
    }
    menu_frame& f = frame[no];
    const int endx = x + len + 1, endy = y + count + 1;
    f.startx = static_cast<int16_t>(x);
    f.starty = static_cast<int16_t>(y);
    f.endx = static_cast<int16_t>(endx);
    f.endy = static_cast<int16_t>(endy);
    f.menus = menus;
    f.border = static_cast<int16_t>(border);
    f.keys = keys;
    f.count = static_cast<int16_t>(count);
    f.active = 0;
    return 1;
}

int16_t Mpulldown() {
    if (subcall != 1) {
        MDrawBorder();
        MDisplayMenu();
    }
    return MGetResponse();
}

void MDrawBorder() {
    textattr(0x71);
    GotoXY(0, 0);
    cputs("\xB2\xB2\xB2\xB2\xB2\xB2\xB1\xB1\xB1\xB1\xB1\xB1\xB0\xB0\xB0\xB0\xB0");
    textattr(0x75);
    cputs("<< IIC ADJUSTMENT  PROGRAM :              >>");
    textattr(0x71);
    cputs("\xB0\xB0\xB0\xB0\xB0\xB1\xB1\xB1\xB1\xB1\xB1\xB2\xB2\xB2\xB2\xB2\xB2\xB2");
    GotoXY(45, 0);
    textattr(0x75);
    cprintf("%12s", workname);
    show_unit();
    box(15, 1, 0, 1, 78, 3);
    box(11, 1, 0, 22, 78, 24);
    gethelp(journal::units() ? kHelpMenuUnits : 10);
}

void MDisplayMenu() {
    textattr(0x1F);
    for (int i = 0; i < frame[0].count; ++i) {
        GotoXY(13 * i + 2, 2);
        cputs(frame[0].menus[i]);
    }
}

int16_t MGetResponse() {
    const int count = frame[0].count;
    arrow_choice = 0;
    if (count <= 0) return 0;
    draw_bar_item(Marrow_choice, 0xAF);
    for (;;) {
        // A column passed on from a drop-down is taken as if Enter were pressed.
        const int key = subcall == 1 ? platform::kKeyEnter : bioskey(0);
        draw_bar_item(OMarrow_choice, 0x1F);
        const int ch = platform::char_of(key);
        if (ch != 0) {
            const int k = hot_key(0, ch);
            if (k != 0) return static_cast<int16_t>(k - 1);
            if (ch == kCharEnter) {
                OMarrow_choice = Marrow_choice;
                draw_bar_item(Marrow_choice, 0x1F);
                return Marrow_choice;
            }
            if (ch == kCharSpace) {
                Marrow_choice = static_cast<int16_t>((Marrow_choice + 1) % count);
                OMarrow_choice = Marrow_choice;
            }
        } else {
            const int scan = platform::scan_of(key);
            if (scan == kScanF2) {
                new_unit();
            } else if (scan == kScanLeft) {
                Marrow_choice = static_cast<int16_t>((Marrow_choice + count - 1) % count);
                OMarrow_choice = Marrow_choice;
            } else if (scan == kScanRight) {
                Marrow_choice = static_cast<int16_t>((Marrow_choice + 1) % count);
                OMarrow_choice = Marrow_choice;
            }
        }
        draw_bar_item(Marrow_choice, 0xAF);
    }
}

int16_t pulldown(int no) {
    if (frame[no].active == 0) {
        SaveVideo(no);
        frame[no].active = 1;
    }
    if (frame[no].border != 0) DrawBorder(no);
    DisplayMenu(no);
    return GetResponse(no);
}

void DrawBorder(int no) {
    const menu_frame& f = frame[no];
    box(15, 1, f.startx, f.starty, f.endx, f.endy);  // white on blue
    gethelp(journal::units() ? kHelpDropDownUnits : 11);
    textattr(0x1F);
    window(1, 1, 80, 25);
}

void DisplayMenu(int no) {
    const menu_frame& f = frame[no];
    for (int i = 0; i < f.count; ++i) {
        GotoXY(f.startx + 1, f.starty + 1 + i);
        cputs(f.menus[i]);
    }
}

int16_t GetResponse(int no) {
    const int count = frame[no].count;
    const int m = frame[0].count;
    if (count <= 0 || m <= 0) return -1;
    draw_item(no, arrow_choice, 0xDF);
    for (;;) {
        const int key = bioskey(0);
        draw_item(no, arrow_choice, 0x1F);
        const int ch = platform::char_of(key);
        if (ch != 0) {
            const int k = hot_key(no, ch);
            if (k != 0) return static_cast<int16_t>(k - 1);
            if (ch == kCharEnter) {
                draw_item(no, arrow_choice, 0x5F);
                return arrow_choice;
            }
            if (ch == kCharEsc) {
                subcall = 0;
                return -1;
            }
            if (ch == kCharSpace) arrow_choice = static_cast<int16_t>((arrow_choice + 1) % count);
        } else {
            const int scan = platform::scan_of(key);
            if (scan == kScanF2) {
                new_unit();
            } else if (scan == kScanUp) {
                arrow_choice = static_cast<int16_t>((arrow_choice + count - 1) % count);
            } else if (scan == kScanDown) {
                arrow_choice = static_cast<int16_t>((arrow_choice + 1) % count);
            } else if (scan == kScanLeft || scan == kScanRight) {
                draw_bar_item(OMarrow_choice, 0x1F);
                const int step = scan == kScanLeft ? m - 1 : 1;
                Marrow_choice = static_cast<int16_t>((OMarrow_choice + step) % m);
                OMarrow_choice = Marrow_choice;
                subcall = 1;
                arrow_choice = 0;
                return -1;
            }
        }
        draw_item(no, arrow_choice, 0xDF);
    }
}

void SaveVideo(int no) {
    const menu_frame& f = frame[no];
    if (f.menus == nullptr) return;
    under_frame[no].emplace(f.startx + 1, f.starty + 1, f.endx + 1, f.endy + 1);
    for (int j = f.starty; j <= f.endy; ++j)
        for (int i = f.startx; i <= f.endx; ++i) {
            const int off = platform::cell_offset(i, j);
            if (off >= 0) video_seg[off] = ' ';
        }
}

void RestoreVideo(int no) {
    under_frame[no].reset();
    frame[no].active = 0;
}
