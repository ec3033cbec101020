/*
 * Hands out conventional memory first-fit from a sorted list of free paragraph ranges. Allocate
 * cuts a block off the low end of a range and records it in used_; Release drops that record and
 * puts the range back, merging neighbours so that free_ never holds two touching ranges. The free
 * functions at the end work on the machine's own heap.
 */
#include "pc/heap.h"

#include <algorithm>

#include "pc/machine.h"

namespace pc {

namespace {
uint32_t Paragraphs(uint32_t bytes) {
  return (bytes + 15) / 16;
}
}  // namespace

Heap::Heap() {
  free_.push_back({kHeapStartSegment, kHeapEndSegment});
}

FarPtr Heap::Allocate(uint32_t bytes) {
  // Zero bytes still take one paragraph, so each block has its own address; 17 bytes take two.
  uint32_t need = std::max<uint32_t>(1, Paragraphs(bytes));
  for (auto it = free_.begin(); it != free_.end(); ++it) {
    if (it->end - it->begin < need) continue;
    uint32_t seg = it->begin;
    it->begin += need;
    if (it->begin == it->end) free_.erase(it);
    used_.push_back({seg, seg + need});
    return FarPtr{static_cast<uint16_t>(seg), 0};
  }
  return FarPtr{};
}

void Heap::Release(FarPtr block, uint32_t bytes) {
  if (block.IsNil() || block.off != 0) return;
  uint32_t need = std::max<uint32_t>(1, Paragraphs(bytes));
  Range r{block.seg, block.seg + need};
  // The size must round to the same paragraph count: a 20-byte block can be released as 32 bytes,
  // not as 33.
  auto used = std::find_if(used_.begin(), used_.end(),
                           [&](const Range& u) { return u.begin == r.begin && u.end == r.end; });
  if (used == used_.end()) return;
  used_.erase(used);
  auto pos = std::lower_bound(free_.begin(), free_.end(), r,
                              [](const Range& a, const Range& b) { return a.begin < b.begin; });
  pos = free_.insert(pos, r);
  // Joins the following range, then the preceding one, so filling a gap between two leaves a
  // single entry.
  if (pos + 1 != free_.end() && pos->end == (pos + 1)->begin) {
    pos->end = (pos + 1)->end;
    free_.erase(pos + 1);
  }
  if (pos != free_.begin() && (pos - 1)->end == pos->begin) {
    (pos - 1)->end = pos->end;
    free_.erase(pos);
  }
}

uint32_t Heap::LargestFree() const {
  uint32_t best = 0;
  for (const Range& r : free_) best = std::max(best, (r.end - r.begin) * 16);
  return best;
}

uint32_t Heap::TotalFree() const {
  uint32_t total = 0;
  for (const Range& r : free_) total += (r.end - r.begin) * 16;
  return total;
}

bool Heap::IsAllocated(uint32_t linear_begin, uint32_t linear_end) const {
  for (const Range& u : used_) {
    // The span must lie inside one block; crossing into an adjacent block gives false.
    if (linear_begin >= u.begin * 16 && linear_end <= u.end * 16) return true;
  }
  return false;
}

FarPtr GetMem(uint32_t bytes) {
  return M().heap().Allocate(bytes);
}
void FreeMem(FarPtr block, uint32_t bytes) {
  M().heap().Release(block, bytes);
}
uint32_t MaxAvail() {
  return M().heap().LargestFree();
}
uint32_t MemAvail() {
  return M().heap().TotalFree();
}

}  // namespace pc
