// Program-start state. Every file that keeps globals registers how to put them back
// to their program-start values; tests call reset_all_state before each test so that
// a test sees the program as it starts, whether it runs alone or after others.
#pragma once

namespace platform {

struct StateReset {
    explicit StateReset(void (*fn)());
};

void reset_all_state();

}  // namespace platform
