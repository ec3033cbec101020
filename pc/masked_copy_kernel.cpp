// The masked copies' inner loop, written once for every instruction set (Google Highway
// builds it for each, pc/simd.h chooses), with the plain loop beside it.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "pc/masked_copy_kernel.cpp"
#include "pc/masked_copy_kernel.h"

#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace pc::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

void CopyMaskedWordsWide(uint32_t* dest, const uint32_t* source, const uint32_t* masks,
                         uint32_t count) {
  const hn::ScalableTag<uint32_t> d;
  const size_t lanes = hn::Lanes(d);
  size_t k = 0;
  for (; k + lanes <= count; k += lanes) {
    const auto m = hn::LoadU(d, masks + k);
    const auto s = hn::LoadU(d, source + k);
    const auto w = hn::LoadU(d, dest + k);
    hn::StoreU(hn::Or(hn::AndNot(m, w), hn::And(s, m)), d, dest + k);
  }
  for (; k < count; ++k) dest[k] = (dest[k] & ~masks[k]) | (source[k] & masks[k]);
}

}  // namespace pc::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include "pc/simd_dispatch.h"

namespace pc {

void CopyMaskedWords(uint32_t* dest, const uint32_t* source, const uint32_t* masks,
                     uint32_t count) {
  using Kernel = void (*)(uint32_t*, const uint32_t*, const uint32_t*, uint32_t);
  if (const Kernel wide = VECBALLS_SIMD_PICK(Kernel, CopyMaskedWordsWide, ActiveSimdTarget()))
    return wide(dest, source, masks, count);
  for (uint32_t k = 0; k < count; ++k) dest[k] = (dest[k] & ~masks[k]) | (source[k] & masks[k]);
}

}  // namespace pc
#endif
