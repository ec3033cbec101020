// The software mixers: four channels in 8.8 fixed point into unsigned 8-bit output.
#pragma once
#include <cstdint>

namespace player {

// Up to count output samples (at least 1) into MixSegment:MixPos; HalfReady is set when the
// half is found complete. Mono writes one byte per sample.
void MixMono(uint16_t count);
// Channels 1 and 4 into the first byte of each pair, 2 and 3 into the second.
void MixStereo(uint16_t count);

}  // namespace player
