// Pull-down menus: the main bar of six columns on row 3, the drop-down of each
// column, the fixed frame of the main screen, and the save and restore of the cells
// under an open drop-down. Positions in the descriptors are 0-based (GotoXY's).
#pragma once
#include <cstdint>

struct menu_frame {
    int16_t startx;  // column of the frame's left edge
    int16_t starty;  // row of the frame's top edge
    int16_t endx;    // startx + longest item text + 1
    int16_t endy;    // starty + count + 1
    const char* const* menus;  // the item texts
    const char* keys;          // hot keys: the n-th character selects item n
    int16_t count;
    int16_t border;  // non-zero: the drop-down draws its frame
    int16_t active;  // 1 while the cells under the open drop-down are kept (SaveVideo)
};

constexpr int kMenuFrames = 15;
extern menu_frame frame[kMenuFrames];

extern int16_t Marrow_choice;   // main-bar column selected
extern int16_t OMarrow_choice;  // main-bar column drawn back in normal colours on the next key
extern int16_t arrow_choice;    // item highlighted in the open drop-down
extern int16_t subcall;         // 1: the main bar passes its column on without waiting

// Fills frame[no].
int16_t MakeMenu(int no, const char* const* menus, const char* keys, int count, int x, int y,
                 int border);

// The main bar: draws it (unless a column is being passed on) and returns the column
// chosen, or a hot-key position.
int16_t Mpulldown();
void MDrawBorder();
void MDisplayMenu();
int16_t MGetResponse();

// Drop-down no: the item chosen (or hot-key position), -1 after Esc, Left or Right.
int16_t pulldown(int no);
void DrawBorder(int no);
void DisplayMenu(int no);
int16_t GetResponse(int no);

// SaveVideo keeps the cells under drop-down no (a platform::SavedArea) and blanks
// their characters; RestoreVideo puts them back and clears active. Both do nothing
// for a frame that was never made or holds nothing. With no memory for the cells
// the program ends with 0.
void SaveVideo(int no);
void RestoreVideo(int no);
