// The fingerprints' wide loop: lane k of the vectors takes frame k, two pixels (six bytes)
// a load. Where the level has no 64-bit multiply, the one by FNV's prime is shifts and adds.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "host/capture/fingerprint_kernel.cpp"
#include "host/capture/fingerprint_kernel.h"

#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#ifndef VECBALLS_FINGERPRINT_CONSTANTS
#define VECBALLS_FINGERPRINT_CONSTANTS
#include <bit>
namespace host::fingerprint {
constexpr uint64_t kOffset = 0xcbf29ce484222325ull;  // 64-bit FNV-1a
constexpr uint64_t kPrime = 0x100000001b3ull;        // 2^40 + 435
// A pair's two pixels are its low and high halves only on a little-endian host.
static_assert(std::endian::native == std::endian::little);
}  // namespace host::fingerprint
#endif

// (Highway's scalar build is never picked, and has no interleaves.)
#if HWY_TARGET != HWY_SCALAR
HWY_BEFORE_NAMESPACE();
namespace host::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

template <class D, class V>
HWY_INLINE V TimesPrime(D d, V x) {
#if HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_AVX3_DL
  return x * hn::Set(d, fingerprint::kPrime);
#else
  (void)d;
  // 435 = 3 x (1 + 16 + 128).
  const V three = hn::Add(x, hn::ShiftLeft<1>(x));
  const V low = hn::Add(hn::Add(three, hn::ShiftLeft<4>(three)), hn::ShiftLeft<7>(three));
  return hn::Add(low, hn::ShiftLeft<40>(x));
#endif
}

// A pixel's bytes as FrameFingerprint takes them: red, green, blue.
template <int kShift, class D, class V>
HWY_INLINE V TakePixel(D d, V h, V pair) {
  const V mask = hn::Set(d, 0xFF);
  h = TimesPrime(d, hn::Xor(h, hn::And(hn::ShiftRight<kShift + 16>(pair), mask)));
  h = TimesPrime(d, hn::Xor(h, hn::And(hn::ShiftRight<kShift + 8>(pair), mask)));
  return TimesPrime(d, hn::Xor(h, hn::And(hn::ShiftRight<kShift>(pair), mask)));
}

// Pair p of each of kLanes frames, pairs p to p + kLanes - 1 in v[0..kLanes): the rows
// (each frame's pairs from p on) turned into columns (each pair's frames).
template <class D, class V>
HWY_INLINE void Columns(D d, const uint64_t* const* rows, size_t p, V* v) {
  constexpr size_t kLanes = hn::MaxLanes(d);
  if constexpr (kLanes == 2) {
    const V r0 = hn::LoadU(d, rows[0] + p), r1 = hn::LoadU(d, rows[1] + p);
    v[0] = hn::InterleaveLower(d, r0, r1);
    v[1] = hn::InterleaveUpper(d, r0, r1);
  } else {
    static_assert(kLanes == 4);
    const V r0 = hn::LoadU(d, rows[0] + p), r1 = hn::LoadU(d, rows[1] + p);
    const V r2 = hn::LoadU(d, rows[2] + p), r3 = hn::LoadU(d, rows[3] + p);
    const V t0 = hn::InterleaveLower(d, r0, r1), t1 = hn::InterleaveUpper(d, r0, r1);
    const V t2 = hn::InterleaveLower(d, r2, r3), t3 = hn::InterleaveUpper(d, r2, r3);
    v[0] = hn::ConcatLowerLower(d, t2, t0);
    v[1] = hn::ConcatLowerLower(d, t3, t1);
    v[2] = hn::ConcatUpperUpper(d, t2, t0);
    v[3] = hn::ConcatUpperUpper(d, t3, t1);
  }
}

void FrameFingerprintsWide(const uint64_t* frames, size_t count, uint64_t* out) {
  const hn::ScalableTag<uint64_t> d;
  using V = hn::Vec<decltype(d)>;
  constexpr size_t kLanes = hn::MaxLanes(d);
  static_assert(kFingerprintBatch % kLanes == 0 && kFramePairs % kLanes == 0);
  constexpr size_t kVectors = kFingerprintBatch / kLanes;
  // Lanes past the last frame hash the first one again, and are dropped.
  const uint64_t* rows[kFingerprintBatch];
  for (size_t k = 0; k < kFingerprintBatch; ++k)
    rows[k] = frames + (k < count ? k : 0) * kFramePairs;
  V h[kVectors];
  for (size_t v = 0; v < kVectors; ++v) h[v] = hn::Set(d, fingerprint::kOffset);
  if constexpr (kLanes == kFingerprintBatch) {
    // All the frames in one vector: gathered, a pair at a time (the level has gathers).
    const hn::RebindToSigned<decltype(d)> di;
    HWY_ALIGN int64_t at[kLanes];
    for (size_t k = 0; k < kLanes; ++k) at[k] = rows[k] - frames;
    const auto index = hn::Load(di, at);
    for (size_t p = 0; p < kFramePairs; ++p) {
      const V pair = hn::GatherIndex(d, frames + p, index);
      h[0] = TakePixel<32>(d, TakePixel<0>(d, h[0], pair), pair);
    }
  } else {
    for (size_t p = 0; p < kFramePairs; p += kLanes) {
      V pairs[kVectors][kLanes];
      for (size_t v = 0; v < kVectors; ++v) Columns(d, rows + v * kLanes, p, pairs[v]);
      // The vectors' chains side by side, a pixel at a time.
      for (size_t j = 0; j < kLanes; ++j) {
        for (size_t v = 0; v < kVectors; ++v) h[v] = TakePixel<0>(d, h[v], pairs[v][j]);
        for (size_t v = 0; v < kVectors; ++v) h[v] = TakePixel<32>(d, h[v], pairs[v][j]);
      }
    }
  }
  HWY_ALIGN uint64_t all[kFingerprintBatch];
  for (size_t v = 0; v < kVectors; ++v) hn::Store(h[v], d, all + v * kLanes);
  for (size_t k = 0; k < count; ++k) out[k] = all[k];
}

}  // namespace host::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();
#endif

#if HWY_ONCE
#include "pc/simd_dispatch.h"

namespace host {

namespace {

using FingerprintsFn = void (*)(const uint64_t*, size_t, uint64_t*);

// Pixel i's bytes into each frame's chain, the chains side by side so that their
// multiplies overlap, each byte loaded by itself (a load is cheaper than a shift and a mask).
// (Not as vectors: see FrameFingerprints. The web build also keeps the compiler from making
// vectors of the chains: -fno-slp-vectorize.)
inline void PlainPixel(const uint8_t* frames, size_t i, uint64_t* h) {
  constexpr size_t kFrameBytes = 8 * kFramePairs;
  const uint8_t* px = frames + 4 * i;
#if defined(__clang__)
#pragma clang loop unroll(full) vectorize(disable)
#else
#pragma GCC unroll 8
#endif
  for (size_t k = 0; k < kFingerprintBatch; ++k) {
    const uint8_t* p = px + k * kFrameBytes;
    uint64_t x = h[k];
    x = (x ^ p[2]) * fingerprint::kPrime;
    x = (x ^ p[1]) * fingerprint::kPrime;
    h[k] = (x ^ p[0]) * fingerprint::kPrime;
  }
}

void FrameFingerprintsPlain(const uint64_t* frames, size_t count, uint64_t* out) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(frames);
  uint64_t h[kFingerprintBatch];
  for (uint64_t& x : h) x = fingerprint::kOffset;
  for (size_t i = 0; i < 2 * kFramePairs; ++i) PlainPixel(bytes, i, h);
  for (size_t k = 0; k < count; ++k) out[k] = h[k];
}

}  // namespace

void FrameFingerprints(const uint64_t* frames, size_t count, uint64_t* out) {
  // WebAssembly's 64-bit lanes multiply slowly (the engine makes them of 32-bit ones, and
  // the compiler makes a multiply of the shifts and adds): its scalar chains are faster.
  if (pc::ActiveSimdTarget() != HWY_WASM) {
    if (const FingerprintsFn wide =
            VECBALLS_SIMD_PICK(FingerprintsFn, FrameFingerprintsWide, pc::ActiveSimdTarget()))
      return wide(frames, count, out);
  }
  FrameFingerprintsPlain(frames, count, out);
}

}  // namespace host
#endif
