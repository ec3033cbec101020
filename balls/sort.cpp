#include "balls/sort.h"

#include <utility>

#include "balls/ball_table.h"
#include "pc/processor.h"

namespace balls {

namespace {
// Processor cycles (docs/processor_time.md): the call with its pivot and recursion tests,
// and per entry of the range one compare-and-step of a scan and a share of the exchanges.
constexpr pc::Cycles kSortCall = {60, 25};
constexpr pc::Cycles kSortEntry = {26, 9};
}  // namespace

void SortBalls(int16_t l, int16_t r) {
  // An empty range (no balls) would scan outside it; a single entry is already in order.
  if (r <= l) return;
  pc::Charge(kSortCall + kSortEntry * static_cast<uint32_t>(r - l + 1));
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
