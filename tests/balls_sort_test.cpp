/*
 * Runs SortBalls on the 1-based SortKey table and checks that DrawOrder is permuted along with it.
 * Small cases pin the exact result, including the order of equal keys, while a full table checks
 * the general rules. SortBalls works on globals, so both tests reset them and fill DrawOrder with
 * 1, 2, 3 and so on first.
 */
#include <gtest/gtest.h>

#include <vector>

#include "balls/ball_table.h"
#include "balls/sort.h"
#include "pc/machine.h"

namespace {

// The order lists starting positions: keys 30, 10, 20, 10, 30 give 2, 4, 3, 5, 1, with the second
// 30 ahead of the first.
struct SortCase {
  std::vector<int16_t> keys, sortedKeys, order;
};

// Equal keys are exchanged with each other: their final order is part of the behaviour.
const SortCase kCases[] = {
    {{7}, {7}, {1}},
    {{1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}},
    {{5, 4, 3, 2, 1}, {1, 2, 3, 4, 5}, {5, 4, 3, 2, 1}},
    {{30, 10, 20, 10, 30}, {10, 10, 20, 30, 30}, {2, 4, 3, 5, 1}},
    {{5, 5, 5, 5}, {5, 5, 5, 5}, {3, 4, 1, 2}},
    {{5, 5, 5, 5, 5}, {5, 5, 5, 5, 5}, {4, 5, 3, 1, 2}},
    {{-3, 2, -7}, {-7, -3, 2}, {3, 1, 2}},
};

TEST(BallsSort, TableOfCases) {
  pc::Machine machine;
  for (const SortCase& c : kCases) {
    balls::ResetProgramState();
    auto n = static_cast<int16_t>(c.keys.size());
    for (int16_t i = 1; i <= n; ++i) {
      balls::SortKey[i] = c.keys[i - 1];
      balls::DrawOrder[i] = i;
    }
    balls::SortKey[n + 1] = -32768;  // outside the range: must not be looked at or moved
    balls::SortBalls(1, n);
    std::vector<int16_t> keys(balls::SortKey + 1, balls::SortKey + n + 1);
    std::vector<int16_t> order(balls::DrawOrder + 1, balls::DrawOrder + n + 1);
    EXPECT_EQ(keys, c.sortedKeys);
    EXPECT_EQ(order, c.order) << "keys starting " << c.keys[0];
    EXPECT_EQ(balls::SortKey[n + 1], -32768);
  }
}

TEST(BallsSort, FullTableEndsAscendingWithTheOrderFollowingTheKeys) {
  pc::Machine machine;
  balls::ResetProgramState();
  uint32_t seed = 12345;
  int16_t original[balls::MaxBalls + 1];
  for (int16_t i = 1; i <= balls::MaxBalls; ++i) {
    seed = seed * 1103515245u + 12345u;
    // The subtraction is unsigned and may wrap; the cast brings it back, so a remainder of 5
    // becomes -95 and the range is -100..99.
    original[i] = static_cast<int16_t>((seed >> 16) % 200 - 100);  // many equal keys
    balls::SortKey[i] = original[i];
    balls::DrawOrder[i] = i;
  }
  balls::SortBalls(1, balls::MaxBalls);
  std::vector<bool> seen(balls::MaxBalls + 1);
  for (int16_t k = 1; k <= balls::MaxBalls; ++k) {
    if (k > 1) {
      ASSERT_LE(balls::SortKey[k - 1], balls::SortKey[k]);
    }
    ASSERT_EQ(balls::SortKey[k], original[balls::DrawOrder[k]]);
    // No ball may appear twice, which with the full count makes DrawOrder a permutation.
    ASSERT_FALSE(seen[balls::DrawOrder[k]]);
    seen[balls::DrawOrder[k]] = true;
  }
}

}  // namespace
