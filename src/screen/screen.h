// The text-screen layer: display check, direct text-memory access, boxes, message
// boxes, single-line boxes. GotoXY and box take 0-based positions (the hardware
// cursor's); the rest take the console's 1-based positions.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "console/saved_area.h"

// The text memory as the program addresses it (byte 160 * row + 2 * column).
extern uint8_t* video_seg;

int VideoMode();
// Accept only text modes 2, 3 and 7; otherwise print the video message and end with 1.
void SetSegment();
void Cls();
void GotoXY(int x, int y);
void SizeCursor(int start, int end);
void cursor_on();
void cursor_off();
int exist(const char* s, int ch);
void box(int blc, int bbc, int bpxl, int bpyt, int bpxr, int bpyb);
void change_attr(int x, int y, int num, int attr);
int16_t read_scrn(int x, int y, int num);
float fread_scrn(int x, int y, int num);
void message(int x, int y, const char* comment);
void message2(int x, int y, const char* comment);
// The same box, standing a second or until a key is pressed, whichever comes first:
// for a note that comes while the operator works, which must never hold a key.
void passing_message(int x, int y, const char* comment);
// The note of a transfer the monitor did not take (" Data transmission ERROR! Please
// check your system!" at the message position, for 1000 ms): what a command or tool
// shows instead of its done or OK text.
void transmission_error();
// What a tool's verdict line adds, to stay, when the monitor did not take every frame.
inline constexpr const char* kNotAcknowledged = "Not acknowledged";
// A note of one row in bright white on red (a wait's, a refused value's) at col, row,
// starting further left where it would not fit; the cells under it are put back
// when it goes, changes or its guard ends.
class RowNote {
public:
    RowNote(int col, int row) : col_(col), row_(row) {}
    // Shows text (the same text again changes nothing); empty takes the note away.
    void show(const std::string& text);
    void hide() { show({}); }

private:
    int col_, row_;
    std::string shown_;
    std::optional<platform::SavedArea> under_;
};
void Text_Box(int x1, int y1, int x2, int y2);
void Text_Hline(int x1, int y1, int x2);

// Clear the 1-based rectangle to blanks on light grey and make the whole screen the
// output area again (how the adjustment screens, dialogs and tools leave).
void clear_area(int left, int top, int right, int bottom);
