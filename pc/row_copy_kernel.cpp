// The rows of a latched copy, written once for every instruction set (Google Highway builds
// it for each, pc/simd.h chooses), with the plain loop beside it.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "pc/row_copy_kernel.cpp"
#include "pc/row_copy_kernel.h"

#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace pc::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

void CopyWordRowsWide(uint32_t* words, uint32_t source, uint32_t dest, uint32_t count,
                      uint32_t rows, int32_t source_step, int32_t dest_step) {
  const hn::ScalableTag<uint32_t> d;
  const auto n = static_cast<uint32_t>(hn::Lanes(d));
  const hn::CappedTag<uint32_t, 4> d4;
  const auto n4 = static_cast<uint32_t>(hn::Lanes(d4));
  const uint32_t* from = words + source;
  uint32_t* to = words + dest;
  // The rows' two stretches lie apart: a row's last vector may go over words it copied.
  if (count >= n) {
    const uint32_t whole = count - count % n;
    for (uint32_t r = 0; r < rows; ++r, from += source_step, to += dest_step) {
      for (uint32_t k = 0; k < whole; k += n) hn::StoreU(hn::LoadU(d, from + k), d, to + k);
      if (whole < count) hn::StoreU(hn::LoadU(d, from + count - n), d, to + count - n);
    }
  } else if (count >= n4) {
    for (uint32_t r = 0; r < rows; ++r, from += source_step, to += dest_step) {
      uint32_t k = 0;
      for (; k + n4 <= count; k += n4) hn::StoreU(hn::LoadU(d4, from + k), d4, to + k);
      if (k < count) hn::StoreU(hn::LoadU(d4, from + count - n4), d4, to + count - n4);
    }
  } else {
    for (uint32_t r = 0; r < rows; ++r, from += source_step, to += dest_step)
      for (uint32_t k = 0; k < count; ++k) to[k] = from[k];
  }
}

}  // namespace pc::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include <cstring>

#include "pc/simd_dispatch.h"

namespace pc {

void CopyWordRows(uint32_t* words, uint32_t source, uint32_t dest, uint32_t count, uint32_t rows,
                  int32_t source_step, int32_t dest_step) {
  using Kernel = void (*)(uint32_t*, uint32_t, uint32_t, uint32_t, uint32_t, int32_t, int32_t);
  if (const Kernel wide = VECBALLS_SIMD_PICK(Kernel, CopyWordRowsWide, ActiveSimdTarget()))
    return wide(words, source, dest, count, rows, source_step, dest_step);
  for (uint32_t r = 0; r < rows; ++r) {
    std::memcpy(words + dest + static_cast<int32_t>(r) * dest_step,
                words + source + static_cast<int32_t>(r) * source_step, count * sizeof(uint32_t));
  }
}

}  // namespace pc
#endif
