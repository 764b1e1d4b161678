/*
 * Checks that platform::reset_all_state gives registered variables their defined values again and
 * runs a registered callback once per reset.
 */
#include "process/reset.h"

#include <string>

#include "support/harness.h"

namespace {

int counter = 7;
int table[4] = {1, 2, 3};
std::string label = "start";
const char* name = "first";
// Has to follow the four variables: objects in one file are initialised in order, and label must
// hold "start" by then.
platform::StartValues start_values(counter, table, label, name);

int resets = 0;
platform::StateReset count_resets([] { ++resets; });

TEST(StartValuesTest, EveryResetPutsTheDefinedValuesBack) {
    // The second round shows that a reset does not use up the stored values.
    for (int round = 0; round < 2; ++round) {
        counter = 99;
        table[0] = 10;
        table[3] = 40;
        label = "changed";
        name = "second";
        const int before = resets;
        platform::reset_all_state();
        EXPECT_EQ(counter, 7);
        EXPECT_EQ(table[0], 1);
        EXPECT_EQ(table[2], 3);
        EXPECT_EQ(table[3], 0);
        EXPECT_EQ(label, "start");
        EXPECT_STREQ(name, "first");
        EXPECT_EQ(resets, before + 1);
    }
}

}  // namespace
