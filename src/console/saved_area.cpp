// A rectangle of the text memory kept and put back.
#include "console/saved_area.h"

#include <cstddef>
#include <new>

#include "process/exit.h"

namespace platform {

namespace {

// Bytes the cells of the 1-based rectangle take (a character and an attribute each);
// 1 for a rectangle with no cells.
size_t area_bytes(int left, int top, int right, int bottom) {
    const int w = right - left + 1, h = bottom - top + 1;
    return w > 0 && h > 0 ? static_cast<size_t>(w) * static_cast<size_t>(h) * 2 : 1;
}

// A zeroed buffer of that many bytes; the program ends with 0 when there is no memory.
std::unique_ptr<uint8_t[]> area_buffer(size_t bytes) {
    std::unique_ptr<uint8_t[]> buf(new (std::nothrow) uint8_t[bytes]());
    if (buf == nullptr) program_exit(0);
    return buf;
}

}  // namespace

SavedArea::SavedArea(int left, int top, int right, int bottom, Window window)
    : left_(left), top_(top), right_(right), bottom_(bottom),
      cells_(area_buffer(area_bytes(left, top, right, bottom))),
      keep_window_(window == Window::kRestore) {
    if (keep_window_) gettextinfo(&window_);
    gettext(left_, top_, right_, bottom_, cells_.get());
}

SavedArea::~SavedArea() { restore(); }

void SavedArea::restore() {
    if (cells_ == nullptr) return;
    puttext(left_, top_, right_, bottom_, cells_.get());
    cells_.reset();
    if (keep_window_) window(window_.winleft, window_.wintop, window_.winright, window_.winbottom);
}

}  // namespace platform
