/*
 * Scales unsigned 8-bit samples around their midpoint by a percentage, then hands them to the
 * inner sink.
 */
#include "tools/modplay/volume_sink.h"

#include <algorithm>
#include <cmath>

namespace modplay {

void VolumeSink::Play(const uint8_t* bytes, size_t count, double bytes_per_second, int channels,
                      pc::Time when) {
  if (percent_ == 100) {
    inner_->Play(bytes, count, bytes_per_second, channels, when);
    return;
  }
  scaled_.resize(count);
  // Unsigned 8-bit: silence is 80h.
  for (size_t i = 0; i < count; ++i) {
    // At 50%, byte 228 becomes 178 and byte 0 becomes 64; with percent_ at most 100, results stay
    // within a byte.
    const double v = (bytes[i] - 128) * percent_ / 100.0;
    scaled_[i] = static_cast<uint8_t>(128 + std::lround(v));
  }
  inner_->Play(scaled_.data(), count, bytes_per_second, channels, when);
}

void VolumeSink::Change(int steps) {
  percent_ = std::clamp(percent_ + steps * kStep, 0, 100);
}

}  // namespace modplay
