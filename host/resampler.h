// Unsigned 8-bit sound at the card's rate to float samples at another rate, by linear
// interpolation that runs on across calls. Used instead of a resampling SDL audio stream,
// which holds back 1024 input frames (128 ms at 8000 Hz) before it gives anything out.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace host {

class Resampler {
 public:
  Resampler(double in_rate, double out_rate, int channels);
  // Appends the output frames (channels floats each, -1..1) that `frames` whole input frames
  // make; the phase and the last frame carry over to the next call.
  void Process(const uint8_t* bytes, size_t frames, std::vector<float>* out);
  double in_rate() const { return in_rate_; }
  int channels() const { return channels_; }

 private:
  double in_rate_;
  double step_;     // input frames per output frame
  double pos_ = 0;  // the next output frame's place, counted from the carried frame
  int channels_;
  float last_[2] = {0, 0};
};

}  // namespace host
