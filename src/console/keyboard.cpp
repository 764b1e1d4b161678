// The key queue of 15 BIOS codes, more while a text prompt is open.
#include "console/keyboard.h"

#include <deque>

#include "process/frontend.h"
#include "process/reset.h"

namespace platform {

namespace {
// Passes key codes in arrival order from the front end to the readers, which turn to the front end
// only when the queue is empty.
std::deque<uint16_t> g_queue;
size_t g_room = kKeyBufferKeys;
}  // namespace

TextEntry::TextEntry(size_t keys) : before_(g_room) {
    if (keys > g_room) g_room = keys;
}

// Keys beyond the restored limit stay queued; key_push refuses more until reads bring the count
// below it.
TextEntry::~TextEntry() { g_room = before_; }

bool key_push(uint16_t code) {
    if (g_queue.size() >= g_room) return false;
    g_queue.push_back(code);
    return true;
}

bool key_available() {
    if (g_queue.empty()) frontend().poll_input();
    return !g_queue.empty();
}

bool key_queued() { return !g_queue.empty(); }

uint16_t key_peek() { return key_available() ? g_queue.front() : 0; }

// The queue is tested again after each wait, so front() never runs on an empty one.
uint16_t key_read() {
    while (g_queue.empty()) frontend().wait_input();
    const uint16_t k = g_queue.front();
    g_queue.pop_front();
    return k;
}

void keyboard_reset() {
    g_queue.clear();
    g_room = kKeyBufferKeys;
}

namespace {
StateReset keyboard_reset_hook(keyboard_reset);
}  // namespace

}  // namespace platform
