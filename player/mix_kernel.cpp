#include "player/mix_kernel.h"

#include "pc/wide.h"

#ifdef VECBALLS_HAVE_WIDE
// GCC 12 takes the intrinsics' own undefined registers for uninitialised variables.
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#endif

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

#ifdef VECBALLS_HAVE_WIDE
namespace {

// 32 samples span at most 128 bytes of the sample while 32 steps and a fraction stay below
// 128.0: one two-register byte permute fetches them all.
constexpr uint32_t kWideMaxStep = (0x8000 - 0x100) / 32;

// 16-bit lanes: lane k holds (k + 1) x step plus the fraction, below 8000h, so its top byte
// is the sample byte's distance from the run's whole position; the products s x volume fit
// 16 bits signed, and the arithmetic shift is the floor division.
[[gnu::target("avx512f,avx512bw,avx512vl,avx512vbmi,avx2")]] uint32_t AddChannelRunWide(
    const ChannelRun& run, uint8_t* acc, uint32_t n, const uint8_t* limit) {
  uint32_t at = run.at;
  uint32_t i = 0;
  if (run.step <= kWideMaxStep) {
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

}  // namespace
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

uint32_t AddChannelRun(const ChannelRun& run, uint8_t* acc, uint32_t n, const uint8_t* limit) {
#ifdef VECBALLS_HAVE_WIDE
  if (pc::HasWideBytes()) return AddChannelRunWide(run, acc, n, limit);
#endif
  (void)limit;
  return AddChannelRunBytewise(run, acc, n);
}

}  // namespace player
