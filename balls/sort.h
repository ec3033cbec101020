// The back-to-front order of the balls.
#pragma once
#include <cstdint>

namespace balls {

// Sorts SortKey[l..r] ascending and applies every exchange to DrawOrder too. A partition
// exchange sort whose exact steps fix the order of equal keys. Needs 1 <= l <= r <= 100.
void SortBalls(int16_t l, int16_t r);

}  // namespace balls
