// The keyboard: a queue of BIOS key codes filled by the front end. Like the PC's
// keyboard buffer it holds 15 keys; a key that arrives while 15 wait is dropped.
#pragma once
#include <cstddef>
#include <cstdint>

namespace platform {

constexpr size_t kKeyBufferKeys = 15;

// Front ends put decoded keys here; false when the buffer is full and the key was
// dropped (the front end sounds the bell for it).
bool key_push(uint16_t code);
// Whether a key is waiting (input that has arrived is taken in first); never blocks.
bool key_available();
// Whether a key is in the queue already (no input is taken in); never blocks.
bool key_queued();
// The next key's code without taking it, or 0 when none is waiting; never blocks.
uint16_t key_peek();
// Take the next key, blocking in the front end until one arrives.
uint16_t key_read();
// Empty the queue (program start).
void keyboard_reset();

// While a text prompt is open (a serial number, a name) the buffer holds at least
// keys: a bar-code scanner types a whole serial number and its Enter in one burst,
// and none of it may be dropped. Outside one the buffer holds 15 again, so that a
// held step key stops soon after it is let go. Prompts inside prompts nest.
class TextEntry {
public:
    explicit TextEntry(size_t keys);
    ~TextEntry();
    TextEntry(const TextEntry&) = delete;
    TextEntry& operator=(const TextEntry&) = delete;

private:
    size_t before_;
};

}  // namespace platform
