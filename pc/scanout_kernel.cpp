// The scan-out's colour look-up, built by Google Highway for each instruction set. Only the
// 512-bit byte permutes make the look-up itself faster than the plain loop: with them each
// 256-byte table sits in four registers. A gather of 32-bit colours (the portable way, AVX2
// and AVX-512 alike) measured slower than the plain loop on an AMD EPYC, so the other levels
// keep that. What every level gains from vectors is finding the blocks of a row that need
// no look-up at all: most of a frame shows what the one before showed, in the same colours.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "pc/scanout_kernel.cpp"
#include "pc/scanout_kernel.h"

#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <algorithm>

HWY_BEFORE_NAMESPACE();
namespace pc::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET == HWY_AVX3_DL

// 64 pixels at a time: an index takes two two-register byte permutes a table and a choice
// on its top bit; the three bytes of each pixel are then interleaved into its 0RGB word and
// the 128-bit lanes put back in order. (Highway 1.0 has no portable two-register byte
// look-up.)
void LookUpColoursWide(const uint8_t* index, uint32_t count, const ColourBytes& colours,
                       uint32_t* dst) {
  // (Named registers: the compiler spills an array of them to memory.)
  const __m512i b0 = _mm512_load_si512(colours.blue), b1 = _mm512_load_si512(colours.blue + 64),
                b2 = _mm512_load_si512(colours.blue + 128),
                b3 = _mm512_load_si512(colours.blue + 192);
  const __m512i g0 = _mm512_load_si512(colours.green), g1 = _mm512_load_si512(colours.green + 64),
                g2 = _mm512_load_si512(colours.green + 128),
                g3 = _mm512_load_si512(colours.green + 192);
  const __m512i r0 = _mm512_load_si512(colours.red), r1 = _mm512_load_si512(colours.red + 64),
                r2 = _mm512_load_si512(colours.red + 128),
                r3 = _mm512_load_si512(colours.red + 192);
  const __m512i zero = _mm512_setzero_si512();
  uint32_t p = 0;
  for (; p + 64 <= count; p += 64) {
    const __m512i idx = _mm512_loadu_si512(index + p);
    const __mmask64 high = _mm512_movepi8_mask(idx);
    const __m512i blue = _mm512_mask_blend_epi8(high, _mm512_permutex2var_epi8(b0, idx, b1),
                                                _mm512_permutex2var_epi8(b2, idx, b3));
    const __m512i green = _mm512_mask_blend_epi8(high, _mm512_permutex2var_epi8(g0, idx, g1),
                                                 _mm512_permutex2var_epi8(g2, idx, g3));
    const __m512i red = _mm512_mask_blend_epi8(high, _mm512_permutex2var_epi8(r0, idx, r1),
                                               _mm512_permutex2var_epi8(r2, idx, r3));
    const __m512i bg_lo = _mm512_unpacklo_epi8(blue, green);
    const __m512i bg_hi = _mm512_unpackhi_epi8(blue, green);
    const __m512i r_lo = _mm512_unpacklo_epi8(red, zero);
    const __m512i r_hi = _mm512_unpackhi_epi8(red, zero);
    // Pixels 16L+0..3, 4..7, 8..11 and 12..15 in lane L of p0, p1, p2 and p3.
    const __m512i p0 = _mm512_unpacklo_epi16(bg_lo, r_lo);
    const __m512i p1 = _mm512_unpackhi_epi16(bg_lo, r_lo);
    const __m512i p2 = _mm512_unpacklo_epi16(bg_hi, r_hi);
    const __m512i p3 = _mm512_unpackhi_epi16(bg_hi, r_hi);
    const __m512i t0 = _mm512_shuffle_i32x4(p0, p1, 0x44);
    const __m512i t1 = _mm512_shuffle_i32x4(p2, p3, 0x44);
    const __m512i t2 = _mm512_shuffle_i32x4(p0, p1, 0xEE);
    const __m512i t3 = _mm512_shuffle_i32x4(p2, p3, 0xEE);
    _mm512_storeu_si512(dst + p, _mm512_shuffle_i32x4(t0, t1, 0x88));
    _mm512_storeu_si512(dst + p + 16, _mm512_shuffle_i32x4(t0, t1, 0xDD));
    _mm512_storeu_si512(dst + p + 32, _mm512_shuffle_i32x4(t2, t3, 0x88));
    _mm512_storeu_si512(dst + p + 48, _mm512_shuffle_i32x4(t2, t3, 0xDD));
  }
  for (; p < count; ++p) dst[p] = colours.colours[index[p]];
}
#endif

#if HWY_TARGET == HWY_AVX3_DL
template <bool kChanged>
void RefreshBlocks(const uint8_t* index, uint32_t count, const ColourBytes& colours,
                   ChangedColours changed, uint8_t* shown, uint32_t* dst) {
  const hn::ScalableTag<uint8_t> d;
  const uint32_t n = static_cast<uint32_t>(hn::Lanes(d));
  const auto first = hn::Set(d, changed.first);
  const auto span = hn::Set(d, changed.span);
  // First which blocks to redo, without a branch, then only those: a branch per block
  // mispredicts wherever moving pictures and still ones alternate along a row.
  const uint32_t blocks = count / n;
  uint32_t p = 0;
  while (p < blocks * n) {
    uint64_t redo_bits = 0;
    const uint32_t start = p;
    for (uint32_t b = 0; b < 64 && p < blocks * n; ++b, p += n) {
      const auto now = hn::LoadU(d, index + p);
      auto redo = hn::Ne(now, hn::LoadU(d, shown + p));
      if constexpr (kChanged) {
        // Unsigned distance from the first changed entry, at most span: in the range.
        const auto from_first = hn::Sub(now, first);
        redo = hn::Or(redo, hn::Eq(hn::Min(from_first, span), from_first));
      }
      redo_bits |= static_cast<uint64_t>(!hn::AllFalse(d, redo)) << b;
    }
    for (; redo_bits; redo_bits &= redo_bits - 1) {
      const uint32_t at =
          start + static_cast<uint32_t>(hwy::Num0BitsBelowLS1Bit_Nonzero64(redo_bits)) * n;
      hn::StoreU(hn::LoadU(d, index + at), d, shown + at);
      LookUpColoursWide(index + at, n, colours, dst + at);
    }
  }
  for (; p < count; ++p) {
    const uint8_t now = index[p];
    if (now == shown[p] && !(kChanged && static_cast<uint8_t>(now - changed.first) <= changed.span))
      continue;
    shown[p] = now;
    dst[p] = colours.colours[now];
  }
}
#endif

#if HWY_TARGET != HWY_AVX3_DL
// Without a look-up faster than the plain one, only the pixels that need it: those whose
// index differs from the one shown or whose colour may have changed (a few in a hundred in
// the show). First, for a batch of 64-pixel chunks, a bit a pixel, listing the chunks with
// any without a branch; then the pixels of those, one by one.
template <bool kChanged>
void RefreshPixels(const uint8_t* index, uint32_t count, const ColourBytes& colours,
                   ChangedColours changed, uint8_t* shown, uint32_t* dst) {
  const hn::ScalableTag<uint8_t> d;
  const hn::RebindToSigned<decltype(d)> di;
  constexpr uint32_t kChunk = 64, kBatch = 32;
  const uint32_t n = static_cast<uint32_t>(hn::Lanes(d));
  // An entry is out of the changed range when its distance from the first, less 128, is
  // above span - 128 as a signed byte (no unsigned compare below AVX-512).
  const auto bias = hn::Set(d, static_cast<uint8_t>(changed.first + 128));
  const auto limit = hn::Set(di, static_cast<int8_t>(changed.span - 128));
  const uint32_t* rgb = colours.colours;
  const uint32_t chunks = count / kChunk;
  for (uint32_t batch = 0; batch < chunks; batch += kBatch) {
    const uint32_t end = std::min(batch + kBatch, chunks);
    uint64_t need[kBatch];
    uint32_t at[kBatch];
    uint32_t listed = 0;
    for (uint32_t c = batch; c < end; ++c) {
      const uint32_t p = c * kChunk;
      uint64_t kept = 0;  // a bit for each pixel that stays as it is
      for (uint32_t v = 0; v < kChunk; v += n) {
        const auto now = hn::LoadU(d, index + p + v);
        auto same = hn::Eq(now, hn::LoadU(d, shown + p + v));
        if constexpr (kChanged) {
          same =
              hn::And(same, hn::RebindMask(d, hn::Gt(hn::BitCast(di, hn::Sub(now, bias)), limit)));
        }
        uint8_t mask[8] = {};
        hn::StoreMaskBits(d, same, mask);
        uint64_t lanes;
        std::memcpy(&lanes, mask, sizeof lanes);
        kept |= lanes << v;
      }
      need[listed] = ~kept;
      at[listed] = p;
      listed += kept != ~uint64_t{0};
    }
    for (uint32_t c = 0; c < listed; ++c) {
      uint64_t bits = need[c];
      const uint8_t* from = index + at[c];
      uint32_t* to = dst + at[c];
      for (uint32_t v = 0; v < kChunk; v += n)
        hn::StoreU(hn::LoadU(d, from + v), d, shown + at[c] + v);
      // Many pixels: all of them the plain way, fewer instructions a pixel than picking.
      if (hwy::PopCount(bits) > kChunk / 2) {
        LookUpColoursPlain(from, kChunk, rgb, to);
        continue;
      }
      do {
        const size_t i = hwy::Num0BitsBelowLS1Bit_Nonzero64(bits);
        to[i] = rgb[from[i]];
        bits &= bits - 1;
      } while (bits);
    }
  }
  for (uint32_t p = chunks * kChunk; p < count; ++p) {
    const uint8_t now = index[p];
    if (now == shown[p] && !(kChanged && static_cast<uint8_t>(now - changed.first) <= changed.span))
      continue;
    shown[p] = now;
    dst[p] = rgb[now];
  }
}
#endif

void RefreshColoursWide(const uint8_t* index, uint32_t count, const ColourBytes& colours,
                        ChangedColours changed, uint8_t* shown, uint32_t* dst) {
#if HWY_TARGET == HWY_AVX3_DL
  if (changed.any)
    RefreshBlocks<true>(index, count, colours, changed, shown, dst);
  else
    RefreshBlocks<false>(index, count, colours, changed, shown, dst);
#else
  if (changed.any)
    RefreshPixels<true>(index, count, colours, changed, shown, dst);
  else
    RefreshPixels<false>(index, count, colours, changed, shown, dst);
#endif
}

}  // namespace pc::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include "pc/simd_dispatch.h"

namespace pc {

ColourBytes::ColourBytes(const uint32_t* rgb) : colours(rgb) {
  if (!HasWideColourLookUp()) return;
  for (int i = 0; i < 256; ++i) {
    blue[i] = static_cast<uint8_t>(rgb[i]);
    green[i] = static_cast<uint8_t>(rgb[i] >> 8);
    red[i] = static_cast<uint8_t>(rgb[i] >> 16);
  }
}

bool HasWideColourLookUp() {
#if HWY_TARGETS & HWY_AVX3_DL
  return ActiveSimdTarget() == HWY_AVX3_DL;
#else
  return false;
#endif
}

void LookUpColours(const uint8_t* index, uint32_t count, const ColourBytes& colours,
                   uint32_t* dst) {
#if HWY_TARGETS & HWY_AVX3_DL
  if (ActiveSimdTarget() == HWY_AVX3_DL)
    return N_AVX3_DL::LookUpColoursWide(index, count, colours, dst);
#endif
  LookUpColoursPlain(index, count, colours.colours, dst);
}

namespace {

// The plain loop, in blocks of 16 pixels.
void RefreshColoursPlain(const uint8_t* index, uint32_t count, const ColourBytes& colours,
                         ChangedColours changed, uint8_t* shown, uint32_t* dst) {
  constexpr uint32_t kBlock = 16;
  for (uint32_t p = 0; p < count; p += kBlock) {
    const uint32_t end = p + kBlock < count ? p + kBlock : count;
    bool redo = std::memcmp(index + p, shown + p, end - p) != 0;
    for (uint32_t i = p; i < end && changed.any && !redo; ++i)
      redo = static_cast<uint8_t>(index[i] - changed.first) <= changed.span;
    if (!redo) continue;
    std::memcpy(shown + p, index + p, end - p);
    LookUpColoursPlain(index + p, end - p, colours.colours, dst + p);
  }
}

}  // namespace

RefreshColoursFn PickRefreshColours() {
  if (const RefreshColoursFn wide =
          VECBALLS_SIMD_PICK(RefreshColoursFn, RefreshColoursWide, ActiveSimdTarget()))
    return wide;
  return &RefreshColoursPlain;
}

}  // namespace pc
#endif
