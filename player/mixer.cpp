#include "player/mixer.h"

#include "pc/machine.h"
#include "pc/processor.h"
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

void EndOfSample() {
  ++SamplesMixed;
  if (--SamplesToTick == 0) RunTick();
}

// Mixes up to count samples, fewer when the half is complete; returns how many it mixed.
uint32_t MixMonoSamples(pc::Machine& m, uint16_t count) {
  for (uint32_t mixed = 0;;) {
    if (MixPos >= MixEnd) {
      HalfReady = 1;
      return mixed;
    }
    int8_t sum = 0;
    for (int c = 1; c <= kChannels; ++c) {
      sum = static_cast<int8_t>(sum + Advance(m, ChannelState[c]));
    }
    m.WriteByte(pc::Linear(MixSegment, MixPos), Unsigned(sum));
    MixPos = static_cast<uint16_t>(MixPos + 1);
    EndOfSample();
    ++mixed;
    if (--count == 0) return mixed;
  }
}

uint32_t MixStereoSamples(pc::Machine& m, uint16_t count) {
  for (uint32_t mixed = 0;;) {
    if (MixPos >= MixEnd) {
      HalfReady = 1;
      return mixed;
    }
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
    EndOfSample();
    ++mixed;
    if (--count == 0) return mixed;
  }
}

}  // namespace

void MixMono(uint16_t count) {
  pc::Charge(kMonoSample, MixMonoSamples(pc::M(), count));
}

void MixStereo(uint16_t count) {
  pc::Charge(kStereoSample, MixStereoSamples(pc::M(), count));
}

}  // namespace player
