// The registry of program-start state and the reset that restores it.
#include "process/reset.h"

namespace platform {

namespace {
std::vector<std::function<void()>>& hooks() {
    static std::vector<std::function<void()>> h;
    return h;
}
}  // namespace

StateReset::StateReset(std::function<void()> fn) { hooks().push_back(std::move(fn)); }

void reset_all_state() {
    for (const auto& fn : hooks()) fn();
}

}  // namespace platform
