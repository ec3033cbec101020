// The mixers' inner loop, written once for every instruction set (Google Highway builds it
// for each, pc/simd.h chooses), with the plain loop beside it.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "player/mix_kernel.cpp"
#include "player/mix_kernel.h"

#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <algorithm>
#include <cstring>

HWY_BEFORE_NAMESPACE();
namespace player::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET != HWY_SCALAR && HWY_TARGET != HWY_EMU128
// Output samples a 16-bit lane each, eight in every 128-bit block (two blocks where the
// vectors have them), their sample bytes looked up in windows of up to three runs of 16
// bytes: a lane's top byte holds the byte's distance from the window's first byte, and a
// byte look-up in each run puts the sample byte into the lane's top byte (indices outside
// a run, and the lane's bottom byte, look up 0). As a signed lane that is s x 256, whose
// high half times the volume is floor(s x volume / 256).
template <int kBlocks>
struct Lanes {
  static constexpr uint32_t kCount = 8 * kBlocks;
  static constexpr hn::FixedTag<uint16_t, kCount> d16{};
  static constexpr hn::FixedTag<int16_t, kCount> di16{};
  static constexpr hn::FixedTag<uint8_t, 2 * kCount> d8{};
  static constexpr hn::FixedTag<uint8_t, kCount> d8n{};
  static constexpr hn::FixedTag<int8_t, kCount> di8n{};
  static constexpr hn::FixedTag<uint16_t, 8> d16b{};
  static constexpr hn::FixedTag<uint8_t, 16> d8b{};
  using V16 = hn::Vec<hn::FixedTag<uint16_t, kCount>>;
  using V8 = hn::Vec<hn::FixedTag<uint8_t, 2 * kCount>>;
  using Bytes = hn::Vec<hn::FixedTag<uint8_t, kCount>>;

  // One block's vector, or two blocks' from their own values.
  template <class V>
  static V8 Blocks(V lo, V hi) {
    if constexpr (kBlocks == 1) {
      (void)hi;
      return hn::BitCast(d8, lo);
    } else {
      return hn::BitCast(d8, hn::Combine(hn::Twice<hn::DFromV<V>>(), hi, lo));
    }
  }

  // The lanes' look-up indices from their 8.8 distances, the bottom byte FFh.
  static V8 Index(V16 distance) {
    return hn::BitCast(d8, hn::Or(hn::And(distance, hn::Set(d16, 0xFF00)), hn::Set(d16, 0x00FF)));
  }

  // The sample bytes in the lanes' top bytes, run(r) the window's bytes 16 r to 16 r + 15.
  template <int kRuns, class Run>
  static V8 LookUp(V8 index, const Run& run) {
    // Distances 0..15 to 70h..7Fh, all others to 80h and above (look up 0), then to 0..15
    // and 80h..8Fh: look-ups take only those alike on every processor.
    const auto into_run = hn::Set(d8, 0x70);
    const auto in_run = hn::Set(d8, 0x8F);
    V8 s = hn::TableLookupBytesOr0(run(0), hn::And(hn::SaturatedAdd(index, into_run), in_run));
    for (int r = 1; r < kRuns; ++r) {
      index = hn::Sub(index, hn::BitCast(d8, hn::Set(d16, 0x1000)));
      s = hn::Or(
          s, hn::TableLookupBytesOr0(run(r), hn::And(hn::SaturatedAdd(index, into_run), in_run)));
    }
    return s;
  }

  // For volumes up to 255 the contributions fit a signed byte: the saturating narrowing
  // keeps them as they are (Highway 1.0's truncating one swaps a permute's operands with
  // 512-bit byte permutes).
  static Bytes Scale(V8 s, hn::Vec<hn::FixedTag<int16_t, kCount>> volume) {
    return hn::BitCast(d8n, hn::DemoteTo(di8n, hn::MulHigh(hn::BitCast(di16, s), volume)));
  }
};

constexpr int kFetchBlocks = HWY_CAP_GE256 ? 2 : 1;
using L = Lanes<kFetchBlocks>;

// Lanes from the sample as it lies, each block's window at the block's own whole
// position: lane k of block b at (8 b + k + lead) x step past the position given. The
// distances fit the windows while (7 + lead) x step plus a fraction stays below the runs'
// bytes.
template <int kRuns>
struct BlockFetch {
  static constexpr uint32_t kLanes = L::kCount;
  BlockFetch(const uint8_t* sample, uint32_t step, int volume, uint32_t lead)
      : sample_(sample),
        block_step_(8 * step),
        steps_(
            hn::BitCast(L::d16, L::Blocks(hn::Mul(hn::Iota(L::d16b, static_cast<uint16_t>(lead)),
                                                  hn::Set(L::d16b, static_cast<uint16_t>(step))),
                                          hn::Mul(hn::Iota(L::d16b, static_cast<uint16_t>(lead)),
                                                  hn::Set(L::d16b, static_cast<uint16_t>(step)))))),
        volume_(hn::Set(L::di16, static_cast<int16_t>(volume))) {}

  static uint32_t Runs(uint32_t step, uint32_t lead) {
    return ((0xFF + (7 + lead) * step) >> 12) + 1;
  }
  // The last block's position from the first's, and the bytes a block's window spans.
  uint32_t last_block() const { return (kFetchBlocks - 1) * block_step_; }
  static constexpr uint32_t kSpan = 16 * kRuns;

  L::Bytes operator()(uint32_t at) const {
    const uint32_t at_hi = at + last_block();
    const uint8_t* base = sample_ + (at >> 8);
    const uint8_t* base_hi = sample_ + (at_hi >> 8);
    const auto fraction =
        hn::BitCast(L::d16, L::Blocks(hn::Set(L::d16b, static_cast<uint16_t>(at & 0xFF)),
                                      hn::Set(L::d16b, static_cast<uint16_t>(at_hi & 0xFF))));
    const auto s = L::LookUp<kRuns>(L::Index(hn::Add(fraction, steps_)), [&](int r) {
      return L::Blocks(hn::LoadU(L::d8b, base + 16 * r), hn::LoadU(L::d8b, base_hi + 16 * r));
    });
    return L::Scale(s, volume_);
  }

 private:
  const uint8_t* sample_;
  uint32_t block_step_;
  L::V16 steps_;
  hn::Vec<hn::FixedTag<int16_t, L::kCount>> volume_;
};

// Lanes from a loop of at most 16 x kRuns bytes held whole in registers: lane k at k x
// step past the position given, which lies in the loop. Lanes past the loop's end are
// not used, so any step will do.
template <int kRuns>
struct WindowFetch {
  static constexpr uint32_t kLanes = L::kCount;
  WindowFetch(const uint8_t* loop, uint32_t step, int volume)
      : steps_(hn::Mul(hn::Iota(L::d16, 0), hn::Set(L::d16, static_cast<uint16_t>(step)))),
        volume_(hn::Set(L::di16, static_cast<int16_t>(volume))) {
    for (int r = 0; r < kRuns; ++r) runs_[r] = hn::LoadDup128(L::d8, loop + 16 * r);
  }

  L::Bytes operator()(uint32_t at) const {
    const auto distance = hn::Add(hn::Set(L::d16, static_cast<uint16_t>(at)), steps_);
    // The lanes in use look up 0..63 by their top byte (the bottom byte, FFh, looks up 0):
    // its low four bits in each run, bits 4 and 5 choosing the run. Only 0..15 and 80h..8Fh
    // look up alike on every processor (WebAssembly's swizzle gives 0 from 16 up), so the
    // look-ups take the index with bits 4 to 6 cleared.
    const auto index = hn::BitCast(L::d8, hn::Or(distance, hn::Set(L::d16, 0x00FF)));
    const auto in_run = hn::And(index, hn::Set(L::d8, 0x8F));
    auto s = hn::TableLookupBytesOr0(runs_[0], in_run);
    if constexpr (kRuns >= 2) {
      const auto second = hn::TestBit(index, hn::Set(L::d8, 0x10));
      s = hn::IfThenElse(second, hn::TableLookupBytesOr0(runs_[1], in_run), s);
      if constexpr (kRuns >= 3) {
        auto high = hn::TableLookupBytesOr0(runs_[2], in_run);
        if constexpr (kRuns == 4) {
          high = hn::IfThenElse(second, hn::TableLookupBytesOr0(runs_[3], in_run), high);
        }
        s = hn::IfThenElse(hn::TestBit(index, hn::Set(L::d8, 0x20)), high, s);
      }
    }
    return L::Scale(s, volume_);
  }

 private:
  L::V16 steps_;
  hn::Vec<hn::FixedTag<int16_t, L::kCount>> volume_;
  L::V8 runs_[kRuns];
};

// Output samples a byte each, sixteen in every 128-bit block: each lane's distance from its
// block's window is worked out in 16 bits and its top byte kept, the sample byte looked up
// by the distance's low four bits in each run of 16 bytes and chosen by the next two bits
// (up to four runs), and scaled in the bytes' own places. Twice the lanes of Lanes for
// each look-up and each multiply.
struct ByteLanes {
  static constexpr uint32_t kCount = 16 * kFetchBlocks;
  static constexpr hn::FixedTag<uint8_t, kCount> d8{};
  static constexpr hn::FixedTag<int8_t, kCount> di8{};
  static constexpr hn::FixedTag<uint16_t, kCount / 2> d16{};
  static constexpr hn::FixedTag<int16_t, kCount / 2> di16{};
  static constexpr hn::FixedTag<uint8_t, 16> d8b{};
  using V8 = hn::Vec<hn::FixedTag<uint8_t, kCount>>;
  using V16 = hn::Vec<hn::FixedTag<uint16_t, kCount / 2>>;
  using Volume = hn::Vec<hn::FixedTag<int16_t, kCount / 2>>;

  // One block's bytes, or two blocks' from their own.
  template <class V>
  static V8 Blocks(V lo, V hi) {
    if constexpr (kFetchBlocks == 1) {
      (void)hi;
      return lo;
    } else {
      return hn::Combine(d8, hi, lo);
    }
  }

  // The lanes' distances, the first half's and the second's in 16 bits each, to bytes.
  static V8 Index(V16 first, V16 second) {
    return hn::ConcatOdd(d8, hn::BitCast(d8, second), hn::BitCast(d8, first));
  }

  // The byte at each lane's distance (below 16 x kRuns) in runs run(0), run(1), ...
  template <int kRuns, class Run>
  static V8 LookUp(V8 index, const Run& run) {
    const V8 low = hn::And(index, hn::Set(d8, 0x0F));
    V8 s = hn::TableLookupBytes(run(0), low);
    if constexpr (kRuns >= 2) {
      // Bits 4 and 5 to each byte's sign (what a 16-bit shift brings in from the byte below
      // lands under it and is not looked at).
      const auto bit4 = hn::BitCast(di8, hn::ShiftLeft<3>(hn::BitCast(d16, index)));
      s = Choose(bit4, hn::TableLookupBytes(run(1), low), s);
      if constexpr (kRuns >= 3) {
        V8 high = hn::TableLookupBytes(run(2), low);
        if constexpr (kRuns == 4) high = Choose(bit4, hn::TableLookupBytes(run(3), low), high);
        const auto bit5 = hn::BitCast(di8, hn::ShiftLeft<2>(hn::BitCast(d16, index)));
        s = Choose(bit5, high, s);
      }
    }
    return s;
  }
  static V8 Choose(hn::Vec<hn::FixedTag<int8_t, kCount>> sign, V8 yes, V8 no) {
    return hn::BitCast(d8,
                       hn::IfNegativeThenElse(sign, hn::BitCast(di8, yes), hn::BitCast(di8, no)));
  }

  // floor(s x volume / 256) of each signed byte, in its place: each 16-bit lane's top byte
  // times the volume with its bottom cleared, its bottom byte moved to the top and the
  // same, the two results put back in their bytes.
  static V8 Scale(V8 s, Volume volume) {
    const auto w = hn::BitCast(di16, s);
    const auto high = hn::MulHigh(hn::And(w, hn::Set(di16, static_cast<int16_t>(0xFF00))), volume);
    const auto low = hn::MulHigh(hn::ShiftLeft<8>(w), volume);
    return hn::BitCast(d8, hn::Or(hn::ShiftLeft<8>(high), hn::And(low, hn::Set(di16, 0x00FF))));
  }

  // The 16-bit distances of the lanes of each half, (k + lead) x step for lane k of its
  // block, from the fractions in `first` and `second` (each half's block's own).
  struct Steps {
    V16 first, second;
  };
  static Steps StepsFrom(uint32_t step, uint32_t lead) {
    const auto s = hn::Set(d16, static_cast<uint16_t>(step));
    const auto k = hn::Iota(d16, static_cast<uint16_t>(lead));
    if constexpr (kFetchBlocks == 2) {
      // A half is a block: lanes 0 to 15 of each.
      const auto steps = hn::Mul(k, s);
      return {steps, steps};
    } else {
      return {hn::Mul(k, s), hn::Mul(hn::Add(k, hn::Set(d16, 8)), s)};
    }
  }
};
using B = ByteLanes;

// ByteLanes from the sample as it lies, each block's window at the block's own whole
// position: lane k of block b at (16 b + k + lead) x step past the position given. The
// distances fit the windows while (15 + lead) x step plus a fraction stays below the runs'
// bytes (four runs at most).
template <int kRuns>
struct ByteBlockFetch {
  static constexpr uint32_t kLanes = B::kCount;
  ByteBlockFetch(const uint8_t* sample, uint32_t step, int volume, uint32_t lead)
      : sample_(sample),
        block_step_(16 * step),
        steps_(B::StepsFrom(step, lead)),
        volume_(hn::Set(B::di16, static_cast<int16_t>(volume))) {}

  // The runs a step needs, more than four for steps of four bytes or so and more.
  static uint32_t Runs(uint32_t step, uint32_t lead) {
    return ((0xFF + (15 + lead) * step) >> 12) + 1;
  }
  uint32_t last_block() const { return (kFetchBlocks - 1) * block_step_; }
  static constexpr uint32_t kSpan = 16 * kRuns;

  B::V8 operator()(uint32_t at) const {
    const uint32_t at_hi = at + last_block();
    const uint8_t* base = sample_ + (at >> 8);
    const uint8_t* base_hi = sample_ + (at_hi >> 8);
    const auto first = hn::Add(hn::Set(B::d16, static_cast<uint16_t>(at & 0xFF)), steps_.first);
    const auto second =
        hn::Add(hn::Set(B::d16, static_cast<uint16_t>(at_hi & 0xFF)), steps_.second);
    const auto s = B::LookUp<kRuns>(B::Index(first, second), [&](int r) {
      return B::Blocks(hn::LoadU(B::d8b, base + 16 * r), hn::LoadU(B::d8b, base_hi + 16 * r));
    });
    return B::Scale(s, volume_);
  }

 private:
  const uint8_t* sample_;
  uint32_t block_step_;
  B::Steps steps_;
  B::Volume volume_;
};

// ByteLanes from a loop of at most 16 x kRuns bytes held whole in registers: lane k at k x
// step past the position given, which lies in the loop. Lanes past the loop's end are not
// used, so any step will do (their distances may wrap in 16 bits).
template <int kRuns>
struct ByteWindowFetch {
  static constexpr uint32_t kLanes = B::kCount;
  ByteWindowFetch(const uint8_t* loop, uint32_t step, int volume)
      : steps_(StepsOf(step)), volume_(hn::Set(B::di16, static_cast<int16_t>(volume))) {
    for (int r = 0; r < kRuns; ++r) runs_[r] = hn::LoadDup128(B::d8, loop + 16 * r);
  }

  B::V8 operator()(uint32_t at) const {
    const auto from = hn::Set(B::d16, static_cast<uint16_t>(at));
    const auto s =
        B::LookUp<kRuns>(B::Index(hn::Add(from, steps_.first), hn::Add(from, steps_.second)),
                         [this](int r) { return runs_[r]; });
    return B::Scale(s, volume_);
  }

 private:
  // Lane k at k x step, the second half's lanes after the first's.
  static B::Steps StepsOf(uint32_t step) {
    const auto s = hn::Set(B::d16, static_cast<uint16_t>(step));
    const auto k = hn::Iota(B::d16, 0);
    constexpr auto kHalf = static_cast<uint16_t>(B::kCount / 2);
    return {hn::Mul(k, s), hn::Mul(hn::Add(k, hn::Set(B::d16, kHalf)), s)};
  }
  B::Steps steps_;
  B::Volume volume_;
  B::V8 runs_[kRuns];
};
#endif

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
template <class Fetch>
uint32_t ChannelRunWith(const ChannelRun& run, uint8_t* acc, uint32_t n, const uint8_t* limit) {
  constexpr uint32_t kLanes = Fetch::kLanes;
  // In locals: the stores into acc could otherwise be taken to change them.
  const uint8_t* const sample = run.sample;
  const uint32_t step = run.step;
  const bool first = run.first;
  const Fetch fetch(sample, step, run.volume, 1);
  uint32_t at = run.at;
  // The vectors whose last window ends before the limit: their first block's positions up
  // to `most`.
  const int64_t most =
      (static_cast<int64_t>(limit - sample) - fetch.kSpan) * 256 + 0xFF - fetch.last_block();
  int64_t fit = n / kLanes + 1;
  if (most < at) {
    fit = 0;
  } else if (step != 0) {
    fit = std::min<int64_t>(fit, (most - at) / (int64_t{kLanes} * step) + 1);
  }
  const auto vectors = static_cast<uint32_t>(std::min<int64_t>(n / kLanes, fit));
  const uint32_t stride = kLanes * step;
  using D = hn::DFromV<decltype(fetch(0))>;
  const D d;
  for (uint32_t v = 0; v < vectors; ++v, acc += kLanes, at += stride) {
    auto bytes = fetch(at);
    if (!first) bytes = hn::Add(bytes, hn::LoadU(d, acc));
    hn::StoreU(bytes, d, acc);
  }
  const uint32_t left = n - vectors * kLanes;
  if (left > 0 && left < kLanes && vectors < fit) {
    // The last samples in one more vector, the lanes past them put back as they were.
    const auto old = hn::LoadU(d, acc);
    auto bytes = fetch(at);
    if (!first) bytes = hn::Add(bytes, old);
    hn::StoreU(hn::IfThenElse(hn::FirstN(d, left), bytes, old), d, acc);
    return at + left * step;
  }
  ChannelRun rest = run;
  rest.at = at;
  return AddChannelRunBytewise(rest, acc, left);
}

uint32_t AddChannelRunWide(const ChannelRun& run, uint8_t* acc, uint32_t n, const uint8_t* limit) {
  // Byte lanes while four runs hold a block's window, 16-bit lanes up to three runs beyond.
  switch (ByteBlockFetch<1>::Runs(run.step, 1)) {
    case 1:
      return ChannelRunWith<ByteBlockFetch<1>>(run, acc, n, limit);
    case 2:
      return ChannelRunWith<ByteBlockFetch<2>>(run, acc, n, limit);
    case 3:
      return ChannelRunWith<ByteBlockFetch<3>>(run, acc, n, limit);
    case 4:
      return ChannelRunWith<ByteBlockFetch<4>>(run, acc, n, limit);
    default:
      break;
  }
  switch (BlockFetch<1>::Runs(run.step, 1)) {
    case 1:
    case 2:
      return ChannelRunWith<BlockFetch<2>>(run, acc, n, limit);
    case 3:
      return ChannelRunWith<BlockFetch<3>>(run, acc, n, limit);
    default:
      return AddChannelRunBytewise(run, acc, n);
  }
}
#endif

#if HWY_TARGET != HWY_SCALAR && HWY_TARGET != HWY_EMU128
// Once the channel is inside its loop the bytes it reads go in cycles: each starts at the
// loop's first byte with a fraction below 100h (below the step, where that is less), and
// takes the samples up to the step that reaches the end, which is the next cycle's first.
// With the fraction that small every cycle takes C or C - 1 samples, C the whole loop's
// length in steps rounded up, and the fraction alone tells which: no division per cycle.
// A cycle's samples are a straight run, fetched a vector at a time into a row where the
// next cycle overwrites the lanes past its end; the row is then added into acc.
struct NoFetch {
  static constexpr uint32_t kLanes = L::kCount;
};

template <class V>
void Put(V v, uint8_t* to) {
  hn::StoreU(v, hn::DFromV<V>(), to);
}

template <bool kSound, class Fetch>
uint32_t GoRound(const LoopRun& run, uint8_t* acc, uint32_t n, const Fetch& fetch) {
  constexpr uint32_t kLanes = Fetch::kLanes;
  const uint32_t step = run.step;
  const uint32_t end = static_cast<uint32_t>(run.length) << 8;
  const uint32_t whole = (end + step - 1) / step;
  const uint32_t shorter_from = end - (whole - 1) * step;
  // The next sample's position and the samples left in its cycle; a position at or past the
  // end (where the channel was put) goes back at the first step.
  uint32_t at = run.at + step;
  if (at >= end) at &= 0xFF;
  uint32_t left = (end - 1 - at) / step + 1;
  uint32_t last = 0;  // the position of the last sample mixed
  constexpr uint32_t kRow = 1024;
  alignas(32) uint8_t row[kRow + kLanes];
  const bool first = run.first;
  const hn::ScalableTag<uint8_t> d8;
  const hn::FixedTag<uint8_t, 16> d8b;
  for (uint32_t done = 0; done < n;) {
    const uint32_t piece = std::min(kRow, n - done);
    if (whole <= kLanes) {
      // A cycle (the first one, part of one, too) in one fetch. The piece ends inside the
      // cycle that reaches it; the cycles before that follow one another without a check.
      const uint32_t whole_step = whole * step, shorter_step = whole_step - step;
      for (uint32_t t = 0;;) {
        if constexpr (kSound) Put(fetch(at), row + t);
        const uint32_t room = piece - t;
        if (left >= room) {
          last = at + (room - 1) * step;
          at += room * step;
          left -= room;
          if (left == 0) {
            at &= 0xFF;
            left = at >= shorter_from ? whole - 1 : whole;
          }
          break;
        }
        t += left;
        at = (at + left * step) & 0xFF;
        while (t + whole < piece) {
          if constexpr (kSound) Put(fetch(at), row + t);
          const bool shorter = at >= shorter_from;
          t += shorter ? whole - 1 : whole;
          at = (at + (shorter ? shorter_step : whole_step)) & 0xFF;
        }
        left = at >= shorter_from ? whole - 1 : whole;
      }
    } else {
      for (uint32_t t = 0; t < piece;) {
        const uint32_t room = piece - t;
        const uint32_t take = std::min(left, room);
        if constexpr (kSound) {
          for (uint32_t m = 0; m < take; m += kLanes) {
            Put(fetch(at + m * step), row + t + m);
          }
        }
        last = at + (take - 1) * step;
        if (left > room) {
          at += room * step;
          left -= room;
          break;
        }
        t += left;
        at = (at + left * step) & 0xFF;
        left = at >= shorter_from ? whole - 1 : whole;
      }
    }
    uint8_t* out = acc + done;
    if constexpr (!kSound) {
      // floor(s x 0 / 256) is 0 for every byte: only the position moves.
      if (first) std::memset(out, 0, piece);
    } else if (first) {
      std::memcpy(out, row, piece);
    } else {
      const uint32_t lanes = static_cast<uint32_t>(hn::Lanes(d8));
      uint32_t i = 0;
      for (; i + lanes <= piece; i += lanes) {
        hn::StoreU(hn::Add(hn::LoadU(d8, row + i), hn::LoadU(d8, out + i)), d8, out + i);
      }
      for (; i + 16 <= piece; i += 16) {
        hn::StoreU(hn::Add(hn::LoadU(d8b, row + i), hn::LoadU(d8b, out + i)), d8b, out + i);
      }
      for (; i < piece; ++i) out[i] = static_cast<uint8_t>(out[i] + row[i]);
    }
    done += piece;
  }
  return last;
}

// A loop held in registers, in `runs` runs of 16 bytes (1 to 4).
template <template <int> class Fetch>
uint32_t InRegisters(uint32_t runs, const LoopRun& run, uint8_t* acc, uint32_t n) {
  switch (runs) {
    case 1:
      return GoRound<true>(run, acc, n, Fetch<1>(run.loop, run.step, run.volume));
    case 2:
      return GoRound<true>(run, acc, n, Fetch<2>(run.loop, run.step, run.volume));
    case 3:
      return GoRound<true>(run, acc, n, Fetch<3>(run.loop, run.step, run.volume));
    default:
      return GoRound<true>(run, acc, n, Fetch<4>(run.loop, run.step, run.volume));
  }
}

uint32_t AddLoopRunWide(const LoopRun& run, uint8_t* acc, uint32_t n, const uint8_t* limit) {
  const uint32_t step = run.step;
  if (run.length <= 0 || step == 0) return AddLoopRunBytewise(run, acc, n);
  // At volume 0 the passes are counted, and nothing fetched.
  if (run.volume == 0) return GoRound<false>(run, acc, n, NoFetch());
  const auto length = static_cast<uint32_t>(run.length);
  const ptrdiff_t room = limit - run.loop;
  // A cycle round the loop of up to L::kCount samples takes one fetch of 16-bit lanes, a
  // longer one fewer fetches of byte lanes, twice as many a fetch.
  // (More than L::kCount steps, rounded up, cover the loop where L::kCount steps fall short.)
  const bool bytes = (length << 8) > L::kCount * step;
  // A loop of up to four runs of 16 bytes stays in registers.
  const uint32_t runs = (length + 15) / 16;
  if (runs <= 4 && room >= static_cast<ptrdiff_t>(16 * runs)) {
    return bytes ? InRegisters<ByteWindowFetch>(runs, run, acc, n)
                 : InRegisters<WindowFetch>(runs, run, acc, n);
  }
  // Longer ones from the sample: a fetch starts below the end, its second block a block's
  // steps further on.
  if (bytes) {
    const uint32_t reach = ((length << 8) - 1 + (kFetchBlocks - 1) * 16 * step) >> 8;
    const uint32_t byte_runs = ByteBlockFetch<1>::Runs(step, 0);
    if (byte_runs <= 4 && room >= static_cast<ptrdiff_t>(reach + 16 * byte_runs)) {
      switch (byte_runs) {
        case 1:
          return GoRound<true>(run, acc, n, ByteBlockFetch<1>(run.loop, step, run.volume, 0));
        case 2:
          return GoRound<true>(run, acc, n, ByteBlockFetch<2>(run.loop, step, run.volume, 0));
        case 3:
          return GoRound<true>(run, acc, n, ByteBlockFetch<3>(run.loop, step, run.volume, 0));
        default:
          return GoRound<true>(run, acc, n, ByteBlockFetch<4>(run.loop, step, run.volume, 0));
      }
    }
  }
  const uint32_t reach = ((length << 8) - 1 + (kFetchBlocks - 1) * 8 * step) >> 8;
  if (room < static_cast<ptrdiff_t>(reach + 48)) return AddLoopRunBytewise(run, acc, n);
  switch (BlockFetch<1>::Runs(step, 0)) {
    case 1:
      return GoRound<true>(run, acc, n, BlockFetch<1>(run.loop, step, run.volume, 0));
    case 2:
      return GoRound<true>(run, acc, n, BlockFetch<2>(run.loop, step, run.volume, 0));
    case 3:
      return GoRound<true>(run, acc, n, BlockFetch<3>(run.loop, step, run.volume, 0));
    default:
      return AddLoopRunBytewise(run, acc, n);
  }
}
#endif

}  // namespace player::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include "pc/simd_dispatch.h"

namespace player {

namespace {

// The plain loops, stepping and scaling as the kernels' callers say; the run's fields as
// constants (the stores into acc could otherwise be taken to change them), and the first
// channel's storing and the others' adding as two loops.
template <class Scale, class Next>
uint32_t Steps(const uint8_t* sample, uint32_t at, Scale scale, bool first, uint8_t* acc,
               uint32_t n, Next next) {
  // Unrolled: the loop's own count and branch are a third of a sample's instructions.
  if (first) {
#pragma GCC unroll 4
    for (uint32_t i = 0; i < n; ++i) {
      at = next(at);
      acc[i] = scale(sample[at >> 8]);
    }
  } else {
#pragma GCC unroll 4
    for (uint32_t i = 0; i < n; ++i) {
      at = next(at);
      acc[i] = static_cast<uint8_t>(acc[i] + scale(sample[at >> 8]));
    }
  }
  return at;
}

// floor(s x volume / 256).
struct Multiply {
  int volume;
  uint8_t operator()(uint8_t s) const {
    return static_cast<uint8_t>((static_cast<int8_t>(s) * volume) >> 8);
  }
};

// The same looked up for every byte at the volume: one load a sample instead of a multiply
// and a shift after it, for the plain level. Filled when first used (64 KB that the
// program's image need not hold).
struct LookUp {
  explicit LookUp(int volume) {
    static uint8_t table[256][256];
    static const bool filled = [] {
      for (int v = 0; v < 256; ++v) {
        for (int b = 0; b < 256; ++b) table[v][b] = Multiply{v}(static_cast<uint8_t>(b));
      }
      return true;
    }();
    (void)filled;
    row = table[static_cast<uint8_t>(volume)];
  }
  uint8_t operator()(uint8_t s) const { return row[s]; }
  const uint8_t* row;
};

// The plain level's straight run (apart, so that the dispatch stays a jump to the wide one).
[[gnu::noinline]] uint32_t AddChannelRunPlain(const ChannelRun& run, uint8_t* acc, uint32_t n) {
  const uint32_t step = run.step;
  return Steps(run.sample, run.at, LookUp(run.volume), run.first, acc, n,
               [step](uint32_t at) { return at + step; });
}

// The plain level's loop: each cycle round the loop a straight run, whose position moves by
// one add a sample (with a wrap's compare and select in every step, each sample would wait
// for the one before). A wrap from inside the loop leaves a fraction below the step, and the
// cycle from there takes C or C - 1 samples, C the loop's length in steps rounded up, as the
// wide loops count them; loops of a few steps go the bytewise way.
[[gnu::noinline]] uint32_t AddLoopRunPlain(const LoopRun& run, uint8_t* acc, uint32_t n) {
  const uint32_t step = run.step;
  if (run.length <= 0 || step == 0) return AddLoopRunBytewise(run, acc, n);
  const uint32_t end = static_cast<uint32_t>(run.length) << 8;
  const uint32_t whole = (end + step - 1) / step;
  if (whole < 4) return AddLoopRunBytewise(run, acc, n);
  const uint32_t shorter_from = end - (whole - 1) * step;
  const LookUp scale(run.volume);
  const bool first = run.first;
  const auto straight = [&run, step, scale, first](uint32_t at, uint8_t* out, uint32_t k) {
    return Steps(run.loop, at, scale, first, out, k, [step](uint32_t a) { return a + step; });
  };
  // Up to the first wrap, from wherever the position lies.
  uint32_t at = run.at;
  uint32_t k = at < end ? std::min(n, (end - 1 - at) / step) : 0;
  at = straight(at, acc, k);
  // Every wrap reads the loop's first byte.
  const uint8_t wrapped = scale(run.loop[0]);
  for (uint32_t i = k; i < n;) {
    at = (at + step) & 0xFF;
    acc[i] = static_cast<uint8_t>(first ? wrapped : acc[i] + wrapped);
    ++i;
    // A position that started past the end may wrap to any fraction: that cycle is divided out.
    const uint32_t cycle =
        at < step ? (at >= shorter_from ? whole - 1 : whole) : (end - 1 - at) / step + 1;
    k = std::min(n - i, cycle - 1);
    at = straight(at, acc + i, k);
    i += k;
  }
  return at;
}

}  // namespace

uint32_t AddChannelRunBytewise(const ChannelRun& run, uint8_t* acc, uint32_t n) {
  const uint32_t step = run.step;
  return Steps(run.sample, run.at, Multiply{run.volume}, run.first, acc, n,
               [step](uint32_t at) { return at + step; });
}

uint32_t AddLoopRunBytewise(const LoopRun& run, uint8_t* acc, uint32_t n) {
  const uint32_t end = run.length > 0 ? static_cast<uint32_t>(run.length) << 8 : 0;
  const uint32_t step = run.step;
  return Steps(run.loop, run.at, Multiply{run.volume}, run.first, acc, n, [step, end](uint32_t at) {
    const uint32_t next = at + step;
    return next >= end ? next & 0xFF : next;
  });
}

uint32_t AddChannelRun(const ChannelRun& run, uint8_t* acc, uint32_t n, const uint8_t* limit) {
  // A few samples (a channel in a short loop) go faster the plain way than a vector's set-up.
  if (n < 16) return AddChannelRunBytewise(run, acc, n);
  using Kernel = uint32_t (*)(const ChannelRun&, uint8_t*, uint32_t, const uint8_t*);
  if (const Kernel wide = VECBALLS_SIMD_PICK(Kernel, AddChannelRunWide, pc::ActiveSimdTarget()))
    return wide(run, acc, n, limit);
  return AddChannelRunPlain(run, acc, n);
}

uint32_t AddLoopRun(const LoopRun& run, uint8_t* acc, uint32_t n, const uint8_t* limit) {
  if (n < 16) return AddLoopRunBytewise(run, acc, n);
  using Kernel = uint32_t (*)(const LoopRun&, uint8_t*, uint32_t, const uint8_t*);
  if (const Kernel wide = VECBALLS_SIMD_PICK(Kernel, AddLoopRunWide, pc::ActiveSimdTarget()))
    return wide(run, acc, n, limit);
  return AddLoopRunPlain(run, acc, n);
}

}  // namespace player
#endif
