/*
 * Smooths the queue's fill and turns its distance from the target into a bounded trim.
 */
#include "host/sound/rate_control.h"

#include <algorithm>
#include <cmath>

namespace host {

void RateControl::Update(double fill, double elapsed) {
  if (!started_) {
    smoothed_ = fill;
    started_ = true;
  } else {
    const double weight = 1.0 - std::exp(-std::max(elapsed, 0.0) / kSmoothingSeconds);
    smoothed_ += (fill - smoothed_) * weight;
  }
  // A smoothed fill of 0.0425 s gives an error of 0.5 and a trim of 0.0025.
  const double error = (smoothed_ - kTargetSeconds) / kFullTrimSeconds;
  trim_ = std::clamp(error * kMaxTrim, -kMaxTrim, kMaxTrim);
}

}  // namespace host
