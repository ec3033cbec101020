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

// A key and its ball side by side, the key in the high half: entries compare as their keys
// do against a pivot's lowest and highest entry, and an exchange moves both at once.
using Entry = int32_t;
Entry Pack(int16_t key, int16_t ball) {
  return static_cast<Entry>(static_cast<uint32_t>(static_cast<uint16_t>(key)) << 16 |
                            static_cast<uint16_t>(ball));
}

struct Work {
  uint32_t calls = 0;
  uint32_t entries = 0;
};

void Sort(Entry* e, int16_t l, int16_t r, Work& work) {
  ++work.calls;
  work.entries += static_cast<uint32_t>(r - l + 1);
  int16_t i = l;
  int16_t j = r;
  const auto pivot = static_cast<int16_t>(e[(l + r) / 2] >> 16);
  const Entry below = Pack(pivot, 0);   // key < pivot: entry < below
  const Entry above = Pack(pivot, -1);  // key > pivot: entry > above
  do {
    while (e[i] < below) ++i;
    while (e[j] > above) --j;
    if (i <= j) {
      std::swap(e[i], e[j]);
      ++i;
      --j;
    }
  } while (i <= j);
  if (l < j) Sort(e, l, j, work);
  if (i < r) Sort(e, i, r, work);
}
}  // namespace

void SortBalls(int16_t l, int16_t r) {
  // An empty range (no balls) would scan outside it; a single entry is already in order.
  if (r <= l) return;
  // The exchanges in a copy of the range: nothing but the sort sees the table before it
  // ends, and each call's charge is the same in one sum.
  Entry entries[MaxBalls + 1];
  for (int16_t k = l; k <= r; ++k) entries[k] = Pack(SortKey[k], DrawOrder[k]);
  Work work;
  Sort(entries, l, r, work);
  for (int16_t k = l; k <= r; ++k) {
    SortKey[k] = static_cast<int16_t>(entries[k] >> 16);
    DrawOrder[k] = static_cast<int16_t>(entries[k]);
  }
  pc::Charge(kSortCall * work.calls + kSortEntry * work.entries);
}

}  // namespace balls
