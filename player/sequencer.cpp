/*
 * Advances the song one tick at a time and leaves its results in the ChannelState records that the
 * mixer steps through. The mixer calls RunTick when SamplesToTick runs out; a tick either applies
 * the running effects or, once TickCounter reaches 0, decodes a row of cells at PatternCursor.
 * ComputeTimingConstants has to run before any note or slide, since SetStep divides the
 * StepNumerator it computes. SongPosition, RowCounter and PatternCursor move together, and a jump
 * takes effect only when RunTick reloads the cursor.
 */
#include "player/sequencer.h"

#include <algorithm>

#include "pc/memory.h"
#include "pc/processor.h"

namespace player {

namespace {

// RowCounter starts at 1 and gains 4 per cell, so the last row goes 1009, 1013, 1017, 1021, 1025
// and passes this mark only after its fourth cell.
constexpr int16_t kPatternEnd = 1023;
constexpr int16_t kJumpMark = 1024;
constexpr int16_t kSlideUpLimit = 113;
constexpr uint16_t kSlideDownLimit = 856;

// Processor cycles (docs/processor_time.md): a tick between rows, its four channels'
// effects with a step division for a slide; a row's tick, four cells decoded with their
// step divisions and sample set-ups.
constexpr pc::Cycles kEffectTick = {240, 113};
constexpr pc::Cycles kRowTick = {680, 335};

// The end offset must be copied for every note, because the mixer replaces it with the loop's end
// after the first pass. A segment of 0 silences the channel.
void CopySample(ChannelRecord& channel, const SampleInfo& info) {
  channel.loopStart = info.loopStart;
  channel.endOffset = info.endOffset;
  channel.loopEnd = info.loopEnd;
  channel.segment = info.segment;
  channel.startOffset = info.startOffset;
  channel.position = info.startOffset;
}

}  // namespace

void ComputeTimingConstants(uint16_t rate) {
  TimerDivisor = static_cast<uint16_t>(1193180u / std::max<uint16_t>(rate, 1));
  SamplesPerTick = static_cast<uint16_t>(23850u / TimerDivisor);
  // At rate 22050 the divisor is 54 and this is 41472; period 428 then gives step 96, or 0.375
  // sample bytes per output sample.
  StepNumerator = 768u * TimerDivisor;
}

void SetStartState() {
  SongPosition = 1;
  RowCounter = 1;
  SamplesToTick = 1;
  PatternCursor = PatternAt(SongPosition);
  for (int c = 1; c <= kChannels; ++c) {
    ChannelRecord& channel = ChannelState[c];
    channel.volume = 64;
    channel.stepWhole = 0;
    channel.instrument = 0;
    channel.segment = 0;
  }
}

void SetStep(ChannelRecord& channel) {
  // Too fast for a 16-bit step (or period 0): the fastest step there is.
  uint32_t step = channel.period == 0 ? 0xFFFF : StepNumerator / channel.period;
  step = std::min<uint32_t>(step, 0xFFFF);
  channel.stepWhole = static_cast<uint8_t>(step >> 8);
  channel.stepFraction = static_cast<uint8_t>(step);
}

pc::FarPtr PatternAt(uint16_t song_position) {
  if (song_position < 1 || song_position > kOrderEntries) return {};
  // Order entries count patterns from 0, PatternTable from 1.
  const int pattern = OrderTable[song_position] + 1;
  if (pattern > kMaxPatterns) return {};
  return PatternTable[pattern];
}

void DecodeNote(ChannelRecord& channel) {
  // A pattern that was not loaded reads as empty cells.
  uint8_t b[4] = {0, 0, 0, 0};
  if (PatternCursor.seg != 0) {
    for (int i = 0; i < 4; ++i) {
      b[i] = pc::peekb(PatternCursor.seg, static_cast<uint16_t>(PatternCursor.off + i));
    }
  }
  PatternCursor.off = static_cast<uint16_t>(PatternCursor.off + 4);

  const uint16_t period = static_cast<uint16_t>((b[0] & 0x0F) << 8 | b[1]);
  if (period != 0) {
    channel.period = period;
    SetStep(channel);
    channel.fraction = 0;
    const uint8_t n = static_cast<uint8_t>((b[0] & 0x10) + (b[2] >> 4));
    if (n != 0) {
      channel.instrument = n;
      channel.volume = channel.volumeMemory = static_cast<uint8_t>(SampleTable[n].volume);
      CopySample(channel, SampleTable[n]);
    } else if (channel.instrument != 0) {
      // A note without an instrument number restarts the current sample and keeps the channel's
      // volume.
      CopySample(channel, SampleTable[channel.instrument]);
    }
  } else {
    const uint8_t n = static_cast<uint8_t>((b[0] & 0xF0) + (b[2] >> 4));
    // Numbers above 31 have no instrument.
    if (n != 0 && n <= kMaxInstruments) {
      channel.instrument = n;
      // The playing sample goes on; the new number serves the next note that names none.
      channel.volume = channel.volumeMemory;
    }
  }

  channel.effect = b[2] & 0x0F;
  channel.param = b[3];
  switch (channel.effect) {
    case 0x0B:
      // RunTick adds 1 after the row, turning the 0-based parameter into a 1-based position.
      SongPosition = channel.param;
      RowCounter = kJumpMark;
      break;
    case 0x0C:
      channel.volume = channel.volumeMemory = std::min<uint8_t>(channel.param, 64);
      break;
    case 0x0D:
      RowCounter = kPatternEnd;
      break;
    case 0x0F:
      // TickCounter was already reloaded for this row, so it is set too, or the new speed would
      // wait a row.
      if (channel.param != 0) Speed = TickCounter = channel.param;
      break;
    default:
      break;
  }
}

void TickEffects(ChannelRecord& channel) {
  switch (channel.effect) {
    case 0x01: {
      // Signed, so that a slide below 0 is clamped to the limit instead of wrapping to a huge
      // period.
      int16_t period = static_cast<int16_t>(channel.period - channel.param);
      channel.period = static_cast<uint16_t>(std::max(period, kSlideUpLimit));
      SetStep(channel);
      break;
    }
    case 0x02: {
      uint32_t period = uint32_t{channel.period} + channel.param;
      channel.period = static_cast<uint16_t>(std::min<uint32_t>(period, kSlideDownLimit));
      SetStep(channel);
      break;
    }
    case 0x0A: {
      const int down = channel.param & 0x0F;
      const int up = channel.param >> 4;
      int volume = channel.volume;
      // A nonzero low nibble wins: 24h lowers the volume by 4. volumeMemory keeps the value from
      // before the slide.
      volume = down != 0 ? std::max(volume - down, 0) : std::min(volume + up, 64);
      channel.volume = static_cast<uint8_t>(volume);
      break;
    }
    default:
      break;
  }
}

void RunTick() {
  SamplesToTick = SamplesPerTick;
  TickCounter = static_cast<uint8_t>(TickCounter - 1);
  if (TickCounter != 0) {
    for (int c = 1; c <= kChannels; ++c) TickEffects(ChannelState[c]);
    pc::Charge(kEffectTick);
    if (TickTrace) TickTrace(SamplesMixed);
    return;
  }
  pc::Charge(kRowTick);

  TickCounter = Speed;
  if (RowTrace) RowTrace(SamplesMixed, SongPosition - 1, (RowCounter - 1) / 16);
  for (int c = 1; c <= kChannels; ++c) {
    DecodeNote(ChannelState[c]);
    RowCounter = static_cast<int16_t>(RowCounter + 4);
    // After a jump or break the row's remaining cells are not decoded, so those channels keep
    // their earlier effects.
    if (RowCounter >= kPatternEnd) break;
  }
  if (RowCounter >= kPatternEnd) {
    RowCounter = 1;
    SongPosition = static_cast<uint16_t>(SongPosition + 1);
    PatternCursor = PatternAt(SongPosition);
  }
  if (TickTrace) TickTrace(SamplesMixed);
}

}  // namespace player
