#include "host/sound/rate_control.h"

#include <algorithm>
#include <cmath>

namespace host {

void DevicePace::Add(int64_t now, uint64_t taken) {
  if (points_ == 0) {
    start_ = now;
    start_taken_ = taken;
    sum_t_ = sum_y_ = sum_tt_ = sum_ty_ = 0;
  }
  const double t = static_cast<double>(now - start_) / 1e9;
  const double y = static_cast<double>(taken - start_taken_);
  sum_t_ += t;
  sum_y_ += y;
  sum_tt_ += t * t;
  sum_ty_ += t * y;
  ++points_;
  last_ = now;
}

double DevicePace::Slope() const {
  const double n = points_;
  const double spread = n * sum_tt_ - sum_t_ * sum_t_;
  if (points_ < 3 || spread <= 0) return 0;
  return (n * sum_ty_ - sum_t_ * sum_y_) / spread;
}

void DevicePace::Taken(int64_t now, uint64_t taken) {
  Add(now, taken);
  const int64_t span = last_ - start_;
  if (span < kFirstSpan || (have_window_ && span < kWindow)) return;
  const double slope = Slope();
  if (std::abs(slope / nominal_ - 1) <= kBelief) {
    if (!have_window_ || rate_ <= 0) {
      rate_ = slope;
    } else {
      // A device whose pace wanders (a timer of the host's own) is followed, slowly.
      rate_ = 0.7 * rate_ + 0.3 * slope;
    }
  }
  if (span >= kWindow) {
    have_window_ = true;
    points_ = 0;
    Add(now, taken);  // the next window starts where this one ended
  }
}

void RateControl::Update(double fill, double elapsed) {
  if (!started_) {
    smoothed_ = fill;
    started_ = true;
  } else {
    const double weight = 1.0 - std::exp(-std::max(elapsed, 0.0) / kSmoothingSeconds);
    smoothed_ += (fill - smoothed_) * weight;
  }
  const double error = (smoothed_ - kTargetSeconds) / kFullTrimSeconds;
  trim_ = std::clamp(error * kMaxTrim, -kMaxTrim, kMaxTrim);
  max_trim_ = std::max(max_trim_, std::abs(trim_));
}

void RateControl::Look(int64_t now, uint32_t queued) {
  const bool playing = playing_ && now - last_look_ <= kPause;
  const double elapsed = static_cast<double>(now - last_look_) / 1e9;
  last_look_ = now;
  playing_ = true;
  if (queued_after_ > queued) taken_ += queued_after_ - queued;
  queued_after_ = queued;
  if (queued > 0) {
    known_at_ = now;
    known_ = queued;
  }
  if (!playing) {
    // The first sound, or the first after a pause of the card's sound (the host away, or
    // the machine paused): the queue emptied by itself, and the pace starts again.
    started_ = false;
    pace_.Restart();
    pace_.Taken(now, taken_);
    return;
  }
  const double fill = queued / pace_.nominal();
  if (queued == 0) pace_.Restart();  // it wanted more than it could take
  pace_.Taken(now, taken_);
  fill_min_ = looks_ ? std::min(fill_min_, fill) : fill;
  fill_max_ = std::max(fill_max_, fill);
  fill_sum_ += fill;
  ++looks_;
  Update(fill, elapsed);
}

void RateControl::RanDry(int64_t now) {
  pace_.Restart();
  if (!dry_before_) {
    dry_before_ = true;  // the first sound: nothing played before it
    return;
  }
  ++underruns_;
  // How long what the host last saw could last, the device taking a block at a time.
  const double lasted = (static_cast<double>(known_) - block_) / pace_.rate();
  if (static_cast<double>(now - known_at_) / 1e9 > lasted) ++underruns_away_;
}

}  // namespace host
