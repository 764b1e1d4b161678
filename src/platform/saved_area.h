// A rectangle of the screen kept while something is drawn over it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/conio.h"

namespace platform {

// Bytes the cells of the 1-based rectangle take (a character and an attribute each);
// 1 for a rectangle with no cells.
size_t area_bytes(int left, int top, int right, int bottom);
// A zeroed buffer of that many bytes; the program ends with 0 when there is no memory.
std::unique_ptr<uint8_t[]> area_buffer(size_t bytes);

// The cells of a 1-based rectangle, saved when the guard is made and put back when it
// ends, on every path out of its scope (an early return, the program ending while a
// dialog is open), or earlier by restore(). With Window::kRestore the console's
// output window is kept too and set again after the cells (window() puts the cursor
// at the window's top-left corner). The buffer is freed however the guard ends.
class SavedArea {
public:
    enum class Window { kLeave, kRestore };

    SavedArea(int left, int top, int right, int bottom, Window window = Window::kLeave);
    ~SavedArea();
    SavedArea(const SavedArea&) = delete;
    SavedArea& operator=(const SavedArea&) = delete;

    // Put the cells (and the window) back now; the end of the scope then does nothing.
    void restore();

private:
    int left_, top_, right_, bottom_;
    std::unique_ptr<uint8_t[]> cells_;
    bool keep_window_;
    text_info window_{};
};

}  // namespace platform
