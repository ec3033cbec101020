// The rows of a picture of plane words, written once for every instruction set (Google
// Highway builds it for each, pc/simd.h chooses), with the plain loop beside it. A row is
// eight words: one 256-bit vector, or two of 128 bits.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "pc/plane_rows_kernel.cpp"
#include "pc/plane_rows_kernel.h"

#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace pc::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

void StorePlaneRowsWide(uint32_t* words, uint32_t stride, const Vga::PlaneRow* rows, uint32_t count,
                        uint32_t bit_mask, uint32_t from_latch) {
  const hn::CappedTag<uint32_t, Vga::kPlaneRowWords> d;
  if (bit_mask == 0xFFFFFFFFu && from_latch == 0) {
    // The Bit Mask on every bit, as the balls are drawn: the colours go in as they are.
    for (uint32_t r = 0; r < count; ++r, words += stride) {
      for (size_t k = 0; k < Vga::kPlaneRowWords; k += hn::Lanes(d)) {
        const auto planes = hn::LoadU(d, rows[r].planes + k);
        const auto colours = hn::LoadU(d, rows[r].colours + k);
        hn::StoreU(hn::Or(hn::AndNot(planes, hn::LoadU(d, words + k)), colours), d, words + k);
      }
    }
    return;
  }
  const auto bits = hn::Set(d, bit_mask);
  const auto latch = hn::Set(d, from_latch);
  for (uint32_t r = 0; r < count; ++r, words += stride) {
    for (size_t k = 0; k < Vga::kPlaneRowWords; k += hn::Lanes(d)) {
      const auto planes = hn::LoadU(d, rows[r].planes + k);
      const auto colours = hn::LoadU(d, rows[r].colours + k);
      const auto word = hn::LoadU(d, words + k);
      hn::StoreU(
          hn::Or(hn::AndNot(planes, word), hn::Or(hn::And(colours, bits), hn::And(latch, planes))),
          d, words + k);
    }
  }
}

}  // namespace pc::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include "pc/simd_dispatch.h"

namespace pc {

void StorePlaneRowWords(uint32_t* words, uint32_t stride, const Vga::PlaneRow* rows, uint32_t count,
                        uint32_t bit_mask, uint32_t from_latch) {
  using Kernel = void (*)(uint32_t*, uint32_t, const Vga::PlaneRow*, uint32_t, uint32_t, uint32_t);
  if (const Kernel wide = VECBALLS_SIMD_PICK(Kernel, StorePlaneRowsWide, ActiveSimdTarget()))
    return wide(words, stride, rows, count, bit_mask, from_latch);
  for (const Vga::PlaneRow* __restrict row = rows; row != rows + count; ++row, words += stride) {
    uint32_t* __restrict word = words;
    for (uint32_t k = 0; k < Vga::kPlaneRowWords; ++k) {
      word[k] = (word[k] & ~row->planes[k]) | (row->colours[k] & bit_mask) |
                (from_latch & row->planes[k]);
    }
  }
}

}  // namespace pc
#endif
