// What the table editors share: the grid description and its geometry, the blue
// ruled frame, the two-digit hexadecimal cell edit, and the key loop that walks the
// cursor cell over a table until F10 or a confirmed Esc.
#pragma once
#include <cstdint>
#include <functional>

#include "editors/table_journal.h"
#include "model/model_files.h"
#include "console/saved_area.h"
#include "screen/draw.h"

// A ruled grid: its top-left corner (1-based screen column and line), the widths of
// its columns (column 0 is the row-label column) and the heights of its row groups
// (group 0 is the one-line header).
struct Grid {
    int sx = 0, sy = 0;
    int xnum = 0;
    const int16_t* xarray = nullptr;
    int ynum = 0;
    const int16_t* yarray = nullptr;
    // Offset of each column's first character from sx (1 for the label column; each
    // later column starts after its left neighbour and the rule between them).
    int X_POSI[20] = {};
    // The frame runs from column sx to sx + XWIDTH and from line sy to sy + YWIDTH.
    int XWIDTH = 0, YWIDTH = 0;
};

Grid make_grid(int sx, int sy, int xnum, const int16_t* xarray, int ynum, const int16_t* yarray);

// Clear the frame's rectangle with its top line at `top` to a blue background and
// draw the ruled frame there. Only the background changes before the frame is drawn,
// so the frame keeps the foreground colour in force (light green after the editors'
// key help line).
void grid_frame(const Grid& g, int top);

// A table of `rows` rows shown in `bands` bands of `band_cols` columns, `step` lines
// apart: every band's frame first (in the colour in force), then in yellow the column
// headers (head[b * g.xnum + i] for band b) and the row labels, then in white the
// values (data[r * stride + c]) as two hexadecimal digits.
void draw_bands(const Grid& g, int bands, int step, const char* const* head, int rows,
                const char* const* row_labels, const int16_t* data, int stride, int band_cols);

// Enter on a two-digit hexadecimal cell: the cell turns red and the operator
// retypes the value with the cell editor; the value is written again (followed by
// the bell when `bell` is set) and the cell turns green, the cursor staying on it.
void hex_cell_edit(int x, int y, int16_t* val, bool bell);

// Where the cursor cell stands and how many characters its colour covers.
struct CellSpot {
    int x = 0, y = 0, width = 2;
};

// The cursor walk of a table editor. CURX runs over the data columns 1 to cols and
// always wraps; CURY runs over the rows 0 to rows - 1 and either wraps or stops at
// both ends. `spot` places the cursor cell; `edit` acts on Enter; `follow`, when
// given, is called after every row change (a scrolling or paged editor brings the
// row into view there).
struct TableNav {
    int cols = 1;
    int rows = 1;
    bool wrap_rows = false;
    int esc_x = 15, esc_y = 20;   // where the Esc question stands
    int rest_attr = 0x10;         // the cell background put back when a key arrives
    std::function<CellSpot(int curx, int cury)> spot;
    std::function<void(int curx, int cury, const CellSpot& cell)> edit;
    std::function<void(int cury)> follow;
};

// Run the key loop from the cursor (CURX, CURY), left where it ended. Returns 1 after
// F10 (the caller copies the working copy back and saves), 0 after Esc answered with
// Y. Esc answered otherwise forgets the key and editing goes on.
int table_run(const TableNav& nav, int& CURX, int& CURY);

// The working copy every table editor edits. `load` fills the copy from the model
// record; `run` draws the editor over it and runs it, true when the operator keeps the
// edits (F10); then `keep` puts the copy back into the record and the model is saved
// to its file, and the station journal records the table saved. Returns what `run`
// gave.
template <typename Copy, typename Load, typename Run, typename Keep>
bool edit_working_copy(const SavedTable& table, Copy& copy, Load load, Run run, Keep keep) {
    load(copy);
    const bool kept = run(copy);
    if (kept) {
        keep(static_cast<const Copy&>(copy));
        record_table_save(table, data_save_auto());
    }
    return kept;
}

// The same on a copy of its own.
template <typename Copy, typename Load, typename Run, typename Keep>
bool edit_copy(const SavedTable& table, Load load, Run run, Keep keep) {
    Copy copy{};
    return edit_working_copy(table, copy, load, run, keep);
}

// The same over the rectangle the editor covers, which is saved first and put back
// however the editor ends; on the caller's copy or on one of its own. Returns 1.
template <typename Copy, typename Load, typename Run, typename Keep>
int edit_copy(const SavedTable& table, const CellRect& area, Copy& copy, Load load, Run run, Keep keep) {
    platform::SavedArea under(area.left, area.top, area.right, area.bottom);
    edit_working_copy(table, copy, load, run, keep);
    under.restore();
    return 1;
}

template <typename Copy, typename Load, typename Run, typename Keep>
int edit_copy(const SavedTable& table, const CellRect& area, Load load, Run run, Keep keep) {
    Copy copy{};
    return edit_copy(table, area, copy, load, run, keep);
}

// The question every table editor asks on Esc.
extern const char* const kDontSaveQuestion;
