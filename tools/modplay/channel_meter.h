// Peak meters of what the mixer plays on each channel. After each tick of the player the
// channels only step through their samples until the next tick, so each channel's samples
// of that tick are worked out here from the channel's state and the sample bytes in the
// model's memory, the same way the mixer steps them: the mixer itself is left alone.
#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "player/state.h"

namespace modplay {

// floor(s x volume / 256) of a sample byte s at full volume spans -32..31.
constexpr int kFullPeak = 32;

using ChannelPeaks = std::array<int, 4>;

// The next `count` contributions (floor(s x volume / 256)) of a channel as the mixer steps
// it from this state, silence after a sample's end.
void ChannelSamples(player::ChannelRecord channel, uint32_t count, int8_t* out);

class ChannelMeter {
 public:
  // Watches the player's ticks until destroyed (one meter at a time).
  ChannelMeter();
  ~ChannelMeter();
  ChannelMeter(const ChannelMeter&) = delete;
  ChannelMeter& operator=(const ChannelMeter&) = delete;

  // The highest |contribution| of each channel over the output samples [from, to), and
  // what is older than `to` forgotten.
  ChannelPeaks Take(uint64_t from, uint64_t to);

  // For tests: each tick's samples, as worked out, from output sample `first` on.
  std::function<void(uint64_t first, const std::array<std::vector<int8_t>, 4>&)> observe;

 private:
  static void OnTick(uint32_t samples);
  void Tick(uint32_t samples);

  struct TickPeaks {
    uint64_t first;  // the first output sample after the tick
    ChannelPeaks peaks;
  };
  std::deque<TickPeaks> ticks_;
  std::array<std::vector<int8_t>, 4> samples_;  // of the last tick
  uint64_t wraps_ = 0;                          // the player counts samples in 32 bits
  uint32_t last_ = 0;
};

}  // namespace modplay
