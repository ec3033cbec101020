/*
 * Draws a straight line between neighbouring input frames to make floats at the output rate; the
 * phase and the last frame outlive each call, so a block's edge is interpolated like any other
 * place.
 */
#include "host/resampler.h"

#include <algorithm>

namespace host {

namespace {
float Level(uint8_t b) {
  return (static_cast<float>(b) - 128.0f) / 128.0f;
}
}  // namespace

Resampler::Resampler(double in_rate, double out_rate, int channels)
    : in_rate_(in_rate), step_(in_rate / out_rate), channels_(std::clamp(channels, 1, 2)) {}

void Resampler::Process(const uint8_t* bytes, size_t frames, std::vector<float>* out) {
  if (frames == 0) return;
  const size_t ch = static_cast<size_t>(channels_);
  // Frame k of the run: 0 is the one carried from the last call, k >= 1 is bytes[k - 1].
  auto sample = [&](size_t k, size_t c) {
    return k == 0 ? last_[c] : Level(bytes[(k - 1) * ch + c]);
  };
  const double end = static_cast<double>(frames);
  while (pos_ < end) {
    size_t k = static_cast<size_t>(pos_);
    float f = static_cast<float>(pos_ - static_cast<double>(k));
    for (size_t c = 0; c < ch; ++c) {
      float a = sample(k, c);
      float b = sample(k + 1, c);
      out->push_back(a + (b - a) * f);
    }
    pos_ += step_;
  }
  // Counts the position from this run's last frame: with a step of 0.5 and 3 frames, outputs fall
  // at 0 to 2.5 and pos_ goes from 3 back to 0.
  pos_ -= end;
  for (size_t c = 0; c < ch; ++c) last_[c] = sample(frames, c);
}

}  // namespace host
