#include "platform/reset.h"

#include <vector>

#include "platform/conio.h"
#include "platform/keyboard.h"
#include "platform/textmem.h"

namespace platform {

namespace {
std::vector<void (*)()>& hooks() {
    static std::vector<void (*)()> h;
    return h;
}
}  // namespace

StateReset::StateReset(void (*fn)()) { hooks().push_back(fn); }

void reset_all_state() {
    textmem_reset();
    conio_reset();
    keyboard_reset();
    for (auto fn : hooks()) fn();
}

}  // namespace platform
