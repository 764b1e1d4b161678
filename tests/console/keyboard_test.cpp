// The keyboard buffer holds 15 keys, as the PC's did.
#include <gtest/gtest.h>

#include "console/keyboard.h"
#include "support/harness.h"

using namespace testing_support;

class KeyboardTest : public AppTest {};

TEST_F(KeyboardTest, FifteenKeysWaitAndTheSixteenthIsDropped) {
    for (uint16_t k = 1; k <= 15; ++k) EXPECT_TRUE(platform::key_push(k)) << k;
    EXPECT_FALSE(platform::key_push(16));
    EXPECT_EQ(platform::key_read(), 1);
    EXPECT_TRUE(platform::key_push(17));  // room for one again
    EXPECT_FALSE(platform::key_push(18));
    for (uint16_t k = 2; k <= 15; ++k) EXPECT_EQ(platform::key_read(), k);
    EXPECT_EQ(platform::key_read(), 17);
    EXPECT_EQ(platform::key_peek(), 0);
}
