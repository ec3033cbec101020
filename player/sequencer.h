// The sequencer: ticks counted in output samples, rows decoded every Speed-th tick, and the
// slides on the ticks between.
#pragma once
#include <cstdint>

#include "player/state.h"

namespace player {

// TimerDivisor, SamplesPerTick and StepNumerator for a mixing rate.
void ComputeTimingConstants(uint16_t rate);
// The first pattern of the song, all channels silent.
void SetStartState();

// The channel's step from its period.
void SetStep(ChannelRecord& channel);
// The pattern at a song position (1-based); nil when the position or its pattern was not
// loaded, which plays as an empty pattern.
pc::FarPtr PatternAt(uint16_t song_position);

void DecodeNote(ChannelRecord& channel);
void TickEffects(ChannelRecord& channel);
// One tick, run by the mixer when SamplesToTick reaches 0.
void RunTick();

}  // namespace player
