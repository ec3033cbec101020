// The mixers' inner loop, written once for every instruction set (Google Highway builds it
// for each, pc/simd.h chooses), with the plain loop beside it.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "player/mix_kernel.cpp"
#include "player/mix_kernel.h"

#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace player::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET == HWY_AVX3_DL
// With 512-bit byte permutes (Highway 1.0 has no portable two-register byte look-up): 32
// samples span at most 128 bytes of the sample while 32 steps and a fraction stay below
// 128.0, and one two-register permute fetches them all. 16-bit lanes: lane k holds (k + 1) x
// step plus the fraction, below 8000h, so its top byte is the sample byte's distance from the
// run's whole position; the products s x volume fit 16 bits signed, and the arithmetic shift
// is the floor division.
uint32_t AddChannelRunWide(const ChannelRun& run, uint8_t* acc, uint32_t n, const uint8_t* limit) {
  constexpr uint32_t kMaxStep = (0x8000 - 0x100) / 32;
  uint32_t at = run.at;
  uint32_t i = 0;
  if (run.step <= kMaxStep) {
    alignas(64) static constexpr uint16_t kOneTo32[32] = {
        1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
        17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
    const __m512i steps = _mm512_mullo_epi16(_mm512_load_si512(kOneTo32),
                                             _mm512_set1_epi16(static_cast<int16_t>(run.step)));
    const __m512i volume = _mm512_set1_epi16(static_cast<int16_t>(run.volume));
    for (; i < n; i += 32) {
      const uint8_t* base = run.sample + (at >> 8);
      if (limit - base < 128) break;
      const __m512i rel =
          _mm512_add_epi16(_mm512_set1_epi16(static_cast<int16_t>(at & 0xFF)), steps);
      const __m256i index = _mm512_cvtepi16_epi8(_mm512_srli_epi16(rel, 8));
      const __m512i bytes = _mm512_permutex2var_epi8(
          _mm512_loadu_si512(base), _mm512_castsi256_si512(index), _mm512_loadu_si512(base + 64));
      const __m512i s = _mm512_cvtepi8_epi16(_mm512_castsi512_si256(bytes));
      const __m512i c = _mm512_srai_epi16(_mm512_mullo_epi16(s, volume), 8);
      // The last piece of fewer than 32 only touches its own bytes.
      const uint32_t left = n - i;
      const __mmask32 keep = left >= 32 ? ~__mmask32{0} : (__mmask32{1} << left) - 1;
      const __m256i old =
          run.first ? _mm256_setzero_si256() : _mm256_maskz_loadu_epi8(keep, acc + i);
      _mm256_mask_storeu_epi8(acc + i, keep, _mm256_add_epi8(old, _mm512_cvtepi16_epi8(c)));
      if (left <= 32) return at + left * run.step;
      at += 32 * run.step;
    }
  }
  ChannelRun rest = run;
  rest.at = at;
  return AddChannelRunBytewise(rest, acc + i, n - i);
}
#elif HWY_TARGET != HWY_SCALAR && HWY_TARGET != HWY_EMU128  // the plain loop is the other's
// Eight output samples a 16-bit lane each in every 128-bit block (two blocks where the
// vectors have them, the second for the eight samples after the first's), from a window of
// up to three runs of 16 sample bytes at the block's whole position: lane k's (k + 1) x step
// plus the fraction has the byte's distance from there in its top byte, and a byte look-up
// in each run puts the sample byte into the lane's top byte (indices outside a run, and the
// lane's bottom byte, look up 0). As a signed lane that is s x 256, whose high half times
// the volume is floor(s x volume / 256).
template <int kBlocks>
uint32_t AddChannelRunBlocks(const ChannelRun& run, uint8_t* acc, uint32_t n,
                             const uint8_t* limit) {
  constexpr uint32_t kLanes = 8 * kBlocks;
  const hn::FixedTag<uint16_t, kLanes> d16;
  const hn::FixedTag<int16_t, kLanes> di16;
  const hn::FixedTag<uint8_t, 2 * kLanes> d8;
  const hn::FixedTag<uint8_t, kLanes> d8n;
  const hn::FixedTag<uint16_t, 8> d16b;
  const hn::FixedTag<uint8_t, 16> d8b;
  // One block's vector, or two blocks' from their own values.
  const auto blocks = [&](auto lo, auto hi) {
    if constexpr (kBlocks == 1) {
      (void)hi;
      return lo;
    } else {
      return hn::Combine(hn::Twice<decltype(hn::DFromV<decltype(lo)>())>(), hi, lo);
    }
  };
  const uint32_t block_step = 8 * run.step;
  const uint32_t runs = ((0xFF + block_step) >> 12) + 1;
  uint32_t at = run.at;
  uint32_t i = 0;
  if (runs <= 3) {
    const auto block_steps =
        hn::Mul(hn::Iota(d16b, 1), hn::Set(d16b, static_cast<uint16_t>(run.step)));
    const auto steps = blocks(block_steps, block_steps);
    const auto volume = hn::Set(di16, static_cast<int16_t>(run.volume));
    const auto whole = hn::Set(d16, 0xFF00);
    const auto bottom = hn::Set(d16, 0x00FF);
    const auto next_run = hn::BitCast(d8, hn::Set(d16, 0x1000));
    // Distances 0..15 to 70h..7Fh, all others to 80h and above (look up 0), then to 0..15
    // and 80h..8Fh: look-ups take only those alike on every processor.
    const auto into_run = hn::Set(d8, 0x70);
    const auto in_run = hn::Set(d8, 0x8F);
    for (; i + kLanes <= n; i += kLanes) {
      const uint32_t at_hi = at + (kBlocks - 1) * block_step;
      const uint8_t* base = run.sample + (at >> 8);
      const uint8_t* base_hi = run.sample + (at_hi >> 8);
      if (limit - base_hi < 16 * static_cast<ptrdiff_t>(runs)) break;
      const auto fraction = blocks(hn::Set(d16b, static_cast<uint16_t>(at & 0xFF)),
                                   hn::Set(d16b, static_cast<uint16_t>(at_hi & 0xFF)));
      auto index = hn::BitCast(d8, hn::Or(hn::And(hn::Add(fraction, steps), whole), bottom));
      auto s = hn::TableLookupBytesOr0(blocks(hn::LoadU(d8b, base), hn::LoadU(d8b, base_hi)),
                                       hn::And(hn::SaturatedAdd(index, into_run), in_run));
      for (uint32_t r = 1; r < runs; ++r) {
        index = hn::Sub(index, next_run);
        s = hn::Or(s, hn::TableLookupBytesOr0(
                          blocks(hn::LoadU(d8b, base + 16 * r), hn::LoadU(d8b, base_hi + 16 * r)),
                          hn::And(hn::SaturatedAdd(index, into_run), in_run)));
      }
      const auto c = hn::MulHigh(hn::BitCast(di16, s), volume);
      auto bytes = hn::TruncateTo(d8n, hn::BitCast(d16, c));
      if (!run.first) bytes = hn::Add(bytes, hn::LoadU(d8n, acc + i));
      hn::StoreU(bytes, d8n, acc + i);
      at += kBlocks * block_step;
    }
  }
  ChannelRun rest = run;
  rest.at = at;
  return AddChannelRunBytewise(rest, acc + i, n - i);
}

uint32_t AddChannelRunWide(const ChannelRun& run, uint8_t* acc, uint32_t n, const uint8_t* limit) {
  return AddChannelRunBlocks < HWY_CAP_GE256 ? 2 : 1 > (run, acc, n, limit);
}
#endif

}  // namespace player::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include "pc/simd_dispatch.h"

namespace player {

uint32_t AddChannelRunBytewise(const ChannelRun& run, uint8_t* acc, uint32_t n) {
  uint32_t at = run.at;
  for (uint32_t i = 0; i < n; ++i) {
    at += run.step;
    const int s = static_cast<int8_t>(run.sample[at >> 8]);
    acc[i] = static_cast<uint8_t>((run.first ? 0 : acc[i]) + ((s * run.volume) >> 8));
  }
  return at;
}

uint32_t AddChannelRun(const ChannelRun& run, uint8_t* acc, uint32_t n, const uint8_t* limit) {
  // A few samples (a channel in a short loop) go faster the plain way than a vector's set-up.
  if (n < 16) return AddChannelRunBytewise(run, acc, n);
  using Kernel = uint32_t (*)(const ChannelRun&, uint8_t*, uint32_t, const uint8_t*);
  if (const Kernel wide = VECBALLS_SIMD_PICK(Kernel, AddChannelRunWide, pc::ActiveSimdTarget()))
    return wide(run, acc, n, limit);
  return AddChannelRunBytewise(run, acc, n);
}

}  // namespace player
#endif
