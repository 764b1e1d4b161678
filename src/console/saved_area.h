// A rectangle of the screen kept while something is drawn over it.
#pragma once
#include <cstdint>
#include <memory>

#include "console/conio.h"

namespace platform {

// The cells of a 1-based rectangle, saved when the guard is made and put back when it
// ends, on every path out of its scope (an early return, the program ending while a
// dialog is open), or earlier by restore(). With Window::kRestore the console's
// output window is kept too and set again after the cells (window() puts the cursor
// at the window's top-left corner). The buffer is freed however the guard ends; with
// no memory for it the program ends with 0.
class SavedArea {
public:
    enum class Window { kLeave, kRestore };

    SavedArea(int left, int top, int right, int bottom, Window window = Window::kLeave);
    ~SavedArea();
    SavedArea(const SavedArea&) = delete;
    SavedArea& operator=(const SavedArea&) = delete;

    // Put the cells (and the window) back now; the end of the scope then does nothing.
    void restore();
    // Let the cells go without putting anything back (the screen they were saved from
    // is gone, as at a program-start reset); the end of the scope then does nothing.
    void discard() { cells_.reset(); }

private:
    int left_, top_, right_, bottom_;
    std::unique_ptr<uint8_t[]> cells_;
    bool keep_window_;
    text_info window_{};
};

}  // namespace platform
