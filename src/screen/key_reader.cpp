// The one-key reader of the adjustment screens and dialogs.
#include "screen/key_reader.h"

#include <cstdint>

#include "console/conio.h"
#include "process/reset.h"

int kbdval = 0;
char kbdvalin = 0;
char kbdvalup = 0;

namespace {

platform::StartValues key_reader_start_values(kbdval, kbdvalin, kbdvalup);

}  // namespace

int mkeycheck() {
    kbdvalin = static_cast<char>(getch());
    const unsigned char c = static_cast<unsigned char>(kbdvalin);
    kbdvalup = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : kbdvalin;
    kbdval = static_cast<int8_t>(kbdvalup) & 0x7F;
    return kbdval;
}

int read_char_skip_extended() {
    const int ch = getch();
    if (ch == 0) getch();
    return ch;
}

void wait_any_key() { read_char_skip_extended(); }
