#include "balls/sort.h"

#include <utility>

#include "balls/ball_table.h"

namespace balls {

void SortBalls(int16_t l, int16_t r) {
  // An empty range (no balls) would scan outside it; a single entry is already in order.
  if (r <= l) return;
  int16_t i = l;
  int16_t j = r;
  const int16_t pivot = SortKey[(l + r) / 2];
  do {
    while (SortKey[i] < pivot) ++i;
    while (SortKey[j] > pivot) --j;
    if (i <= j) {
      std::swap(SortKey[i], SortKey[j]);
      std::swap(DrawOrder[i], DrawOrder[j]);
      ++i;
      --j;
    }
  } while (i <= j);
  if (l < j) SortBalls(l, j);
  if (i < r) SortBalls(i, r);
}

}  // namespace balls
