// EDIT MODEL SAVE and MODEL SEL.: the prompt for a new model's name, and the list of
// model files to choose from, searched by the letters typed.
#include "editors/model_list.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "model/model_files.h"
#include "console/conio.h"
#include "files/dosfile.h"
#include "console/keys.h"
#include "console/saved_area.h"
#include "console/textmem.h"
#include "screen/screen.h"
#include "screen/widgets.h"

namespace {

using Names = std::vector<std::string>;

// The list's bars go straight into the attribute bytes of the text memory.
void set_attrs(int x, int row, int cells, int attr) {
    for (int i = 0; i < cells; ++i) platform::cell_attr(x - 1 + i, row - 1) = static_cast<uint8_t>(attr);
}

// One name on one row: the 14 cells from column x - 1 blanked, the name written at x in
// the current attribute, then the 14 cells given color1.
void draw_name(int x, int row, const std::string& name, int color1) {
    for (int i = 0; i < 14; ++i) platform::cell_char(x - 2 + i, row - 1) = ' ';
    gotoxy(x, row);
    cputs(name.c_str());
    set_attrs(x - 1, row, 14, color1);
}

// Up to ylength + 1 names downwards from row y, starting with names[pt].
void home_dn(int x, int y, int ylength, const Names& names, size_t pt, int color1) {
    for (int r = 0; r <= ylength && pt < names.size(); ++r, ++pt) draw_name(x, y + r, names[pt], color1);
}

// Up to count names upwards from row end_y, starting with names[pt].
void end_up(int x, const Names& names, size_t pt, int end_y, size_t count, int color1) {
    for (size_t r = 0; r < count; ++r) {
        draw_name(x, end_y - static_cast<int>(r), names[pt], color1);
        if (pt == 0) break;
        --pt;
    }
}

// The highlight bar over the list; the index of the name taken with Enter, or -1 after Esc.
long select(int x, int y, int ylength, const Names& names, int color1, int color2, signed char* re) {
    const size_t last = names.size() - 1;
    size_t count = names.size();
    int end_y;
    if (static_cast<size_t>(ylength) < count) {
        end_y = y + ylength;
        count = static_cast<size_t>(ylength) + 1;
    } else {
        end_y = y + static_cast<int>(count) - 1;
    }
    int pos_y = y;
    size_t pt = 0;

    home_dn(x, y, ylength, names, 0, color1);
    set_attrs(x, pos_y, 12, color2);
    while (count > 0) {
        const uint16_t key = static_cast<uint16_t>(bioskey(0));
        if (key == platform::kKeyEsc) return -1;
        if (key == platform::kKeyUp || key == platform::kKeyDown || key == platform::kKeyHome ||
            key == platform::kKeyEnd) {
            set_attrs(x - 1, pos_y, 14, color1);
            if (count > 1) {
                if (key == platform::kKeyUp) {
                    if (pt == 0) {
                        end_up(x, names, last, end_y, count, color1);
                        pt = last;
                        pos_y = end_y;
                    } else {
                        --pt;
                        if (--pos_y < y) {
                            home_dn(x, y, ylength, names, pt, color1);
                            pos_y = y;
                        }
                    }
                } else if (key == platform::kKeyDown) {
                    if (pt == last) {
                        home_dn(x, y, ylength, names, 0, color1);
                        pt = 0;
                        pos_y = y;
                    } else {
                        ++pt;
                        if (++pos_y > y + ylength) {
                            end_up(x, names, pt, end_y, count, color1);
                            pos_y = end_y;
                        }
                    }
                } else if (key == platform::kKeyHome) {
                    home_dn(x, y, ylength, names, 0, color1);
                    pt = 0;
                    pos_y = y;
                } else {
                    end_up(x, names, last, end_y, count, color1);
                    pt = last;
                    pos_y = end_y;
                }
            }
            set_attrs(x, pos_y, 12, color2);
        } else if (key == platform::kKeyEnter) {
            *re = platform::kCharEnter;
            break;
        }
    }
    return static_cast<long>(pt);
}

}  // namespace

signed char search(int x, int y, int ylength, char* temp, const char* extend, int color1, int color2) {
    const Names names = platform::dos_find(extend);
    if (names.empty()) return -1;
    signed char n = 100;
    const long ret = select(x, y, ylength, names, color1, color2, &n);
    if (ret < 0) {
        n = platform::kCharEsc;
    } else {
        std::snprintf(temp, 13, "%s", names[static_cast<size_t>(ret)].c_str());
    }
    return n;
}

void file_view(int x, int y, int num, const char* extend, char* filecopy) {
    platform::SavedArea under(x, y, x + 16, y + num + 4, platform::SavedArea::Window::kRestore);

    window(x, y, x + 15, y + num + 3);
    textbackground(1);
    clrscr();
    window(1, 1, 80, 25);

    textattr(0x1E);  // yellow on blue
    gotoxy(x + 2, y + 1);
    cputs(" File View ");
    Text_Box(x, y, x + 15, y + num + 3);
    Text_Hline(x, y + 2, x + 14);

    textattr(0x0F);  // the shadow: blanks, white on black
    for (int i = 0; i <= num + 3; ++i) {
        gotoxy(x + 16, y + 1 + i);
        putch(' ');
    }
    for (int i = 1; i <= 15; ++i) {
        gotoxy(x + i, y + num + 4);
        putch(' ');
    }

    search(x + 2, y + 3, num - 1, filecopy, extend, 0x2F, 0x4F);
}

int change_model() {
    char name[14] = "";
    file_view(27, 9, 6, "*.sfd", name);
    if (name[0] == '\0' || !data_read(name)) return 1;
    const size_t n = std::strlen(name);
    std::snprintf(workname, sizeof workname, "%.*s.DAT", static_cast<int>(n > 4 ? n - 4 : 0), name);
    model_set(1);
    return 1;
}

int get_filename(int x, int y, const char* comment, char* filename) {
    // No character is refused: the name is checked when the file is made.
    filename[0] = '\0';
    return prompt_bar(x, y, comment, filename, [](int) { return true; }) == platform::kCharEsc ? 0 : 1;
}

int create_model() {
    char name[16] = "";
    if (get_filename(20, 14, " Please Input the New Model Name:", name) == 0) return 1;
    // A name that cannot be a file here fails like a file that cannot be written; the
    // current model stays current.
    if (!valid_model_name(name)) {
        message(20, 10, " Can't Save File ");
        return 1;
    }
    char file[32];
    std::snprintf(file, sizeof file, "%s.SFD", name);
    if (iffile(file, "*.SFD") == 0 &&
        yes_no(20, 20, " Overwrite the Old Model ? : ( Y / N )  ") != 1)
        return 1;
    // A model file that could not be written keeps the old work name and work file.
    if (!data_save(file)) return 1;
    std::snprintf(workname, sizeof workname, "%s.DAT", name);
    model_set(1);
    return 1;
}
