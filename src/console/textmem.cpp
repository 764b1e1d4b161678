// The 80 x 25 text memory, the cursor shape and the video mode.
#include "console/textmem.h"

#include "process/reset.h"

namespace platform {

namespace {
TextMemory g_text;
struct Init { Init() { textmem_reset(); } } g_init;
}  // namespace

TextMemory& text_memory() { return g_text; }

bool cursor_visible() {
    const TextMemory& t = g_text;
    if (t.cursor_start & 0x20) return false;
    return (t.cursor_start & 0x1F) <= (t.cursor_end & 0x1F);
}

void textmem_reset() {
    for (int i = 0; i < kTextBytes; i += 2) {
        g_text.bytes[i] = ' ';
        g_text.bytes[i + 1] = 0x07;
    }
    g_text.cursor_x = 0;
    g_text.cursor_y = 0;
    g_text.cursor_start = 6;
    g_text.cursor_end = 7;
}

namespace {
StateReset textmem_reset_hook(textmem_reset);
}  // namespace

}  // namespace platform
