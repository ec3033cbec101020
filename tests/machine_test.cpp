/*
 * Checks how much memory a freshly built machine reports as available.
 */
#include <gtest/gtest.h>

#include "pc/machine.h"

TEST(Machine, Boots) {
  pc::Machine m;
  EXPECT_EQ(pc::MaxAvail(), 563712u);
}
