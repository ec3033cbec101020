// The mixers' inner loop: one channel's contributions over a run of output samples in which
// it meets no end, added into a row of bytes.
#pragma once
#include <cstdint>

namespace player {

struct ChannelRun {
  const uint8_t* sample;  // the sample's segment in the model's RAM
  uint32_t at;            // position in 8.8 fixed point
  uint32_t step;          // 8.8
  int volume;
  bool first;  // acc holds nothing yet: the contributions are stored there, not added
};

// Adds floor(s x volume / 256) of the bytes s at positions at + step, at + 2 step, ... into
// acc[0..n-1], modulo 256 (or stores them, for the first channel), and returns the position after
// the n steps. Reads may look at bytes up to 128 past the last position, but never at `limit` or
// beyond. A whole vector of samples at a time at the active level (pc/simd.h), or the plain way.
uint32_t AddChannelRun(const ChannelRun& run, uint8_t* acc, uint32_t n, const uint8_t* limit);
// The plain way: one sample at a time, on any processor.
uint32_t AddChannelRunBytewise(const ChannelRun& run, uint8_t* acc, uint32_t n);

}  // namespace player
