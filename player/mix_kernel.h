// The mixers' inner loop: one channel's contributions over a run of output samples in which
// it meets no end, added into a row of bytes.
#pragma once
#include <cstdint>

namespace player {

struct ChannelRun {
  const uint8_t* sample;  // the sample's segment in the model's RAM
  uint32_t at;            // position in 8.8 fixed point
  uint32_t step;          // 8.8
  int volume;             // 0..255
  bool first;             // acc holds nothing yet: the contributions are stored there, not added
};

// Adds floor(s x volume / 256) of the bytes s at positions at + step, at + 2 step, ... into
// acc[0..n-1], modulo 256 (or stores them, for the first channel), and returns the position after
// the n steps. Reads may look at bytes up to 192 past the last position, but never at `limit` or
// beyond. A whole vector of samples at a time at the active level (pc/simd.h), or the plain way;
// the last, part of a vector, may read acc[n] to acc[n + kRunSlack - 1] and write them back as
// they were, so acc must have them.
inline constexpr uint32_t kRunSlack = 64;
uint32_t AddChannelRun(const ChannelRun& run, uint8_t* acc, uint32_t n, const uint8_t* limit);
// The plain way: one sample at a time, on any processor.
uint32_t AddChannelRunBytewise(const ChannelRun& run, uint8_t* acc, uint32_t n);

// A channel inside its loop, which it may go round many times in a run.
struct LoopRun {
  const uint8_t* loop;  // the loop's first byte in the model's RAM
  uint32_t at;          // position in 8.8 fixed point from the loop's first byte
  uint32_t step;        // 8.8
  int32_t length;       // bytes in the loop; 0 or less: every step goes back to its first byte
  int volume;           // 0..255
  bool first;
};

// As AddChannelRun, each step that reaches the loop's end going back to its first byte with
// the fraction only: the whole bytes past the end are dropped, as the program's wrap drops
// them. Returns the position after the n steps, from the loop's first byte. Reads may look at
// bytes up to 128 past the loop's end, but never at `limit` or beyond.
uint32_t AddLoopRun(const LoopRun& run, uint8_t* acc, uint32_t n, const uint8_t* limit);
uint32_t AddLoopRunBytewise(const LoopRun& run, uint8_t* acc, uint32_t n);

}  // namespace player
