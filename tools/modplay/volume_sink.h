// The player's volume: the card's bytes scaled on their way to the sound device. What the card
// plays, and so a WAV file, stays as it is.
#pragma once
#include <cstdint>
#include <vector>

#include "pc/audio.h"

namespace modplay {

class VolumeSink : public pc::AudioSink {
 public:
  static constexpr int kStep = 10;  // percent

  explicit VolumeSink(pc::AudioSink* inner) : inner_(inner) {}
  void Play(const uint8_t* bytes, size_t count, double bytes_per_second, int channels,
            pc::Time when) override;
  int percent() const { return percent_; }
  // Up or down by a step, within 0 to 100%.
  void Change(int steps);

 private:
  pc::AudioSink* inner_;
  int percent_ = 100;
  std::vector<uint8_t> scaled_;
};

}  // namespace modplay
