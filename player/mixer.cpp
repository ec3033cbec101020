#include "player/mixer.h"

#include <algorithm>
#include <cstring>

#include "pc/address.h"
#include "pc/machine.h"
#include "pc/processor.h"
#include "player/mix_kernel.h"
#include "player/sequencer.h"
#include "player/state.h"

namespace player {

namespace {

// Processor cycles (docs/processor_time.md): per output sample four channels stepped, read
// and scaled, the sum stored and the counters moved.
constexpr pc::Cycles kMonoSample = {280, 138};
constexpr pc::Cycles kStereoSample = {295, 145};

// One channel's next sample byte scaled by its volume, floor(s x volume / 256).
int8_t Advance(pc::Machine& m, ChannelRecord& channel) {
  if (channel.segment == 0) return 0;
  const unsigned sum = unsigned{channel.fraction} + channel.stepFraction;
  channel.fraction = static_cast<uint8_t>(sum);
  // Wide enough that a step past offset FFFFh still counts as the sample's end.
  uint32_t next = uint32_t{channel.position} + channel.stepWhole + (sum >> 8);
  if (next >= channel.endOffset) {
    if (channel.loopStart == 0) {
      channel.segment = 0;
      return 0;
    }
    channel.endOffset = channel.loopEnd;
    next = channel.loopStart;
  }
  channel.position = static_cast<uint16_t>(next);
  const auto s = static_cast<int8_t>(m.ReadByte(pc::Linear(channel.segment, channel.position)));
  return static_cast<int8_t>((s * channel.volume) >> 8);
}

// Silence is 80h.
uint8_t Unsigned(int sum) {
  return static_cast<uint8_t>(sum - 128);
}

// One output sample (a pair in stereo) the byte-at-a-time way: at a sample's end or loop,
// and wherever a run's memory is not plain RAM.
template <bool kStereo>
void MixOne(pc::Machine& m) {
  if constexpr (kStereo) {
    const int8_t c1 = Advance(m, ChannelState[1]);
    const int8_t c2 = Advance(m, ChannelState[2]);
    const int8_t c3 = Advance(m, ChannelState[3]);
    const int8_t c4 = Advance(m, ChannelState[4]);
    const auto first = static_cast<int8_t>(c1 + c4);
    const auto second = static_cast<int8_t>(c2 + c3);
    m.WriteByte(pc::Linear(MixSegment, MixPos), Unsigned(static_cast<int8_t>(first * 2)));
    m.WriteByte(pc::Linear(MixSegment, static_cast<uint16_t>(MixPos + 1)),
                Unsigned(static_cast<int8_t>(second * 2)));
    MixPos = static_cast<uint16_t>(MixPos + 2);
  } else {
    int8_t sum = 0;
    for (int c = 1; c <= kChannels; ++c) {
      sum = static_cast<int8_t>(sum + Advance(m, ChannelState[c]));
    }
    m.WriteByte(pc::Linear(MixSegment, MixPos), Unsigned(sum));
    MixPos = static_cast<uint16_t>(MixPos + 1);
  }
}

// A channel's place and step as one 8.8 fixed-point number each: the position after k
// samples is (at + k x step) >> 8, exactly what k single steps give while no end is met.
uint32_t FixedPosition(const ChannelRecord& ch) {
  return uint32_t{ch.position} << 8 | ch.fraction;
}
uint32_t FixedStep(const ChannelRecord& ch) {
  return uint32_t{ch.stepWhole} << 8 | ch.stepFraction;
}

// Whether a sounding channel meets its end within the next `most` samples.
bool MeetsEnd(const ChannelRecord& ch, uint32_t most) {
  const uint64_t after = uint64_t{FixedPosition(ch)} + uint64_t{most} * FixedStep(ch);
  return after >= uint64_t{ch.endOffset} << 8;
}

// Output samples, up to `most`, the channel gives before the step that meets its end (0: the
// next one).
uint32_t SamplesBeforeEnd(const ChannelRecord& ch, uint32_t most) {
  if (ch.segment == 0) return most;
  const uint32_t at = FixedPosition(ch);
  const uint32_t end = uint32_t{ch.endOffset} << 8;
  if (at >= end) return 0;
  // Most runs end well before the sample does: no division for those.
  if (!MeetsEnd(ch, most)) return most;
  return std::min(most, (end - 1 - at) / FixedStep(ch));
}

// At or past its loop's start with the loop's end as its end: each end it meets from here
// takes it back to the loop's start.
bool InLoop(const ChannelRecord& ch) {
  return ch.loopStart != 0 && ch.endOffset == ch.loopEnd && ch.position >= ch.loopStart;
}

struct Span {
  uint32_t first, last;  // linear, inclusive, before the 20-bit wrap
};

bool ReadsRam(Span s) {
  return pc::ReadsPlainMemory(s.first, s.last);
}
bool WritesRam(Span s) {
  return pc::WritesPlainRam(s.first, s.last);
}
bool Overlap(Span a, Span b) {
  return a.first <= b.last && b.first <= a.last;
}

// The sample bytes the channel reads over the next n samples.
Span Reads(const ChannelRecord& ch, uint32_t n) {
  const uint32_t at = FixedPosition(ch), step = FixedStep(ch);
  const uint32_t base = uint32_t{ch.segment} << 4;
  return {base + ((at + step) >> 8), base + ((at + n * step) >> 8)};
}

// Every byte the channel can read over the next n samples: up to the end of its part, and
// when it meets that end within them, its loop.
Span ReadsThroughEnds(const ChannelRecord& ch, uint32_t n) {
  const Span straight = Reads(ch, n);
  if (!MeetsEnd(ch, n)) return straight;
  const uint32_t base = uint32_t{ch.segment} << 4;
  const uint32_t low = std::min<uint32_t>(ch.position, ch.loopStart);
  const uint32_t high = std::max({uint32_t{ch.endOffset}, uint32_t{ch.loopEnd},
                                  uint32_t{ch.loopStart}, uint32_t{ch.position} + 1u});
  return {base + low, base + high};
}

// One channel's contributions to n output samples into sums (stored if `first`, else added),
// in runs up to each end it meets; the step that meets an end goes alone, as the
// sample-at-a-time way takes it (looping or stopping the channel).
void ChannelThroughEnds(pc::Machine& m, ChannelRecord& ch, uint8_t* sums, uint32_t n, bool first,
                        const uint8_t* limit) {
  uint8_t* ram = m.ram();
  uint32_t done = 0;
  while (done < n) {
    if (ch.segment == 0) {
      // Stopped: it adds nothing from here.
      if (first) std::memset(sums + done, 0, n - done);
      return;
    }
    if (InLoop(ch) && MeetsEnd(ch, n - done)) {
      // Round its loop, perhaps many times: the loop's kernel takes the rest of the run.
      const LoopRun run{ram + (uint32_t{ch.segment} << 4) + ch.loopStart,
                        FixedPosition(ch) - (uint32_t{ch.loopStart} << 8),
                        FixedStep(ch),
                        int32_t{ch.loopEnd} - int32_t{ch.loopStart},
                        ch.volume,
                        first};
      const uint32_t at =
          (uint32_t{ch.loopStart} << 8) + AddLoopRun(run, sums + done, n - done, limit);
      ch.position = static_cast<uint16_t>(at >> 8);
      ch.fraction = static_cast<uint8_t>(at);
      return;
    }
    const uint32_t k = SamplesBeforeEnd(ch, n - done);
    if (k > 0) {
      const ChannelRun run{ram + (uint32_t{ch.segment} << 4), FixedPosition(ch), FixedStep(ch),
                           ch.volume, first};
      uint32_t at = run.at + k * run.step;
      if (run.volume != 0) {
        at = AddChannelRun(run, sums + done, k, limit);
      } else if (first) {
        std::memset(sums + done, 0, k);  // floor(s x 0 / 256) is 0 for every byte
      }
      ch.position = static_cast<uint16_t>(at >> 8);
      ch.fraction = static_cast<uint8_t>(at);
      done += k;
    }
    if (done < n) {
      const auto v = static_cast<uint8_t>(Advance(m, ch));
      sums[done] = static_cast<uint8_t>(first ? v : sums[done] + v);
      ++done;
    }
  }
}

// The same, with the common case first: a channel in its loop that meets the loop's end in
// the run goes round it in one call of the loop's kernel.
inline void ChannelPiece(pc::Machine& m, ChannelRecord& ch, uint8_t* sums, uint32_t n, bool first,
                         const uint8_t* limit) {
  if (InLoop(ch) && MeetsEnd(ch, n)) {
    const LoopRun run{m.ram() + (uint32_t{ch.segment} << 4) + ch.loopStart,
                      FixedPosition(ch) - (uint32_t{ch.loopStart} << 8),
                      FixedStep(ch),
                      int32_t{ch.loopEnd} - int32_t{ch.loopStart},
                      ch.volume,
                      first};
    const uint32_t at = (uint32_t{ch.loopStart} << 8) + AddLoopRun(run, sums, n, limit);
    ch.position = static_cast<uint16_t>(at >> 8);
    ch.fraction = static_cast<uint8_t>(at);
    return;
  }
  ChannelThroughEnds(m, ch, sums, n, first, limit);
}

// n output samples in one go when every byte read or written is plain RAM that no one
// watches, none read also written; false otherwise. Each channel runs through the ends it
// meets on its own. Nothing of the machine runs between the samples (RAM costs no bus time),
// so the result is the same as n single samples. Each side's channels are summed modulo
// 256, as the program's 8-bit sums wrap, then offset by 80h, silence.
template <bool kStereo>
bool MixRun(pc::Machine& m, uint32_t n) {
  if (m.probes.on_read) return false;
  constexpr uint32_t kBytes = kStereo ? 2 : 1;
  const uint32_t out_first = (uint32_t{MixSegment} << 4) + MixPos;
  const Span out{out_first, out_first + n * kBytes - 1};
  if (!WritesRam(out)) return false;
  for (int c = 1; c <= kChannels; ++c) {
    const ChannelRecord& ch = ChannelState[c];
    if (ch.segment == 0) continue;
    // A channel that stays silent reads nothing until it meets an end.
    if (ch.volume == 0 && !MeetsEnd(ch, n)) continue;
    // Nearly always the whole of its segment, which holds every byte it can read, will do.
    const uint32_t base = uint32_t{ch.segment} << 4;
    const Span segment{base, base + 0x10000};
    if (ReadsRam(segment) && !Overlap(segment, out)) continue;
    const Span in = ReadsThroughEnds(ch, n);
    if (!ReadsRam(in) || Overlap(in, out)) return false;
  }
  uint8_t* ram = m.ram();
  const uint8_t* limit = ram + pc::kMemorySize;
  uint8_t* dst = ram + out.first;
  constexpr uint32_t kPiece = 1024;
  uint8_t sums[2][kPiece + kRunSlack];
  for (uint32_t done = 0; done < n;) {
    const uint32_t piece = std::min(kPiece, n - done);
    bool started[2] = {false, false};  // a side's sums hold a channel's contributions
    for (int c = 1; c <= kChannels; ++c) {
      ChannelRecord& ch = ChannelState[c];
      if (ch.segment == 0) continue;
      // Channels 1 and 4 make the first byte of a stereo pair, 2 and 3 the second.
      const int side = kStereo && (c == 2 || c == 3) ? 1 : 0;
      ChannelPiece(m, ch, sums[side], piece, !started[side], limit);
      started[side] = true;
    }
    for (int side = 0; side < (kStereo ? 2 : 1); ++side)
      if (!started[side]) std::memset(sums[side], 0, piece);
    if constexpr (kStereo) {
      // Both sides doubled.
      for (uint32_t i = 0; i < piece; ++i) {
        dst[2 * i] = static_cast<uint8_t>(2 * sums[0][i] + 0x80);
        dst[2 * i + 1] = static_cast<uint8_t>(2 * sums[1][i] + 0x80);
      }
    } else {
      // Adding 80h to a byte flips its top bit: eight at a time, the last eight where they
      // end (again over some, to the same values).
      const uint64_t kTops = 0x8080808080808080u;
      uint32_t i = 0;
      for (; i + 8 <= piece; i += 8) {
        uint64_t eight;
        std::memcpy(&eight, sums[0] + i, 8);
        eight ^= kTops;
        std::memcpy(dst + i, &eight, 8);
      }
      if (i < piece && piece >= 8) {
        uint64_t eight;
        std::memcpy(&eight, sums[0] + piece - 8, 8);
        eight ^= kTops;
        std::memcpy(dst + piece - 8, &eight, 8);
      } else {
        for (; i < piece; ++i) dst[i] = static_cast<uint8_t>(sums[0][i] ^ 0x80);
      }
    }
    dst += piece * kBytes;
    done += piece;
  }
  MixPos = static_cast<uint16_t>(MixPos + n * kBytes);
  return true;
}

// Mixes in runs: each as long as it can be before the half ends, the count is used up or
// the tick falls due, each channel through its ends.
// Returns the number of samples mixed.
template <bool kStereo>
uint32_t Mix(pc::Machine& m, uint16_t count) {
  // A count of 0 runs until its 16-bit decrement comes back to 0.
  const uint32_t asked = count == 0 ? 0x10000 : count;
  uint32_t left = asked;
  for (;;) {
    if (MixPos >= MixEnd) {
      HalfReady = 1;
      return asked - left;
    }
    const uint32_t room = uint32_t{MixEnd} - MixPos;
    uint32_t n = std::min(left, kStereo ? (room + 1) / 2 : room);
    const uint32_t to_tick = SamplesToTick == 0 ? 0x10000 : SamplesToTick;
    n = std::min(n, to_tick);
    if (!MixRun<kStereo>(m, n)) {
      // Then up to the first channel's end, where that is all plain RAM; else one alone.
      for (int c = 1; c <= kChannels; ++c) n = SamplesBeforeEnd(ChannelState[c], n);
      if (n == 0 || !MixRun<kStereo>(m, n)) {
        MixOne<kStereo>(m);
        n = 1;
      }
    }
    SamplesMixed += n;
    SamplesToTick = static_cast<uint16_t>(SamplesToTick - n);
    if (n == to_tick) RunTick();
    left -= n;
    if (left == 0) return asked;
  }
}

}  // namespace

// The processor time of the samples mixed, charged once the call has mixed them, as for the
// sample-at-a-time loop.
void MixMono(uint16_t count) {
  pc::Charge(kMonoSample, Mix<false>(pc::M(), count));
}

void MixStereo(uint16_t count) {
  pc::Charge(kStereoSample, Mix<true>(pc::M(), count));
}

}  // namespace player
