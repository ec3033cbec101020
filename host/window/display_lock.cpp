#include "host/window/display_lock.h"

#include <algorithm>
#include <cmath>

namespace host {

namespace {
constexpr double kLockTolerance = 0.01;
constexpr int kMaxMultiple = 4;
// Presents that show a refresh this far off the estimate start it again.
constexpr double kAgree = 0.03;
constexpr int64_t kMaxCount = 8;
}  // namespace

LockChoice ChooseLock(double retrace_hz, double refresh_hz) {
  if (retrace_hz <= 0 || refresh_hz <= 0) return {};
  for (int n = 1; n <= kMaxMultiple; ++n) {
    const double scale = refresh_hz / (n * retrace_hz);
    if (std::abs(scale - 1.0) <= kLockTolerance) return {n, scale};
  }
  return {};
}

void RefreshMeter::Reset(double reported_hz) {
  Restart(reported_hz > 0 ? 1e9 / reported_hz : 0);
  have_last_ = false;
}

void RefreshMeter::Restart(double period) {
  period_ = period;
  size_ = first_ = 0;
  recent_size_ = 0;
}

double RefreshMeter::Fit() const {
  // The moments as the sums of the intervals before them, from 0 at refresh 0.
  double n = 0, t = 0, sum_n = 0, sum_t = 0;
  for (size_t i = 0; i < size_; ++i) {
    const size_t slot = (first_ + i) % kKeep;
    n += static_cast<double>(counts_[slot]);
    t += static_cast<double>(intervals_[slot]);
    sum_n += n;
    sum_t += t;
  }
  const double points = static_cast<double>(size_ + 1);
  const double mean_n = sum_n / points, mean_t = sum_t / points;
  double nn = mean_n * mean_n, nt = mean_n * mean_t;  // the point at refresh 0
  n = t = 0;
  for (size_t i = 0; i < size_; ++i) {
    const size_t slot = (first_ + i) % kKeep;
    n += static_cast<double>(counts_[slot]);
    t += static_cast<double>(intervals_[slot]);
    nn += (n - mean_n) * (n - mean_n);
    nt += (n - mean_n) * (t - mean_t);
  }
  return nt / nn;
}

int64_t RefreshMeter::Refreshes(int64_t from, int64_t to) const {
  if (period_ <= 0) return 1;
  return std::llround(static_cast<double>(to - from) / period_);
}

void RefreshMeter::Shown(int64_t at) {
  if (!have_last_) {
    have_last_ = true;
    last_ = at;
    return;
  }
  const int64_t interval = at - last_;
  last_ = at;
  recent_[recent_size_++] = interval;
  if (recent_size_ == kCheck) {
    // Unknown, or the presents show another rate: the span of the recent intervals over the
    // refreshes the estimate makes of them is well off it. (Each interval alone carries the
    // jitter of two refreshes; their span, that of its two ends.)
    int64_t span = 0, refreshes = 0;
    for (size_t i = 0; i < kCheck; ++i) {
      const int64_t n = period_ > 0 ? std::llround(static_cast<double>(recent_[i]) / period_) : 0;
      if (n < 1) continue;
      span += recent_[i];
      refreshes += n;
    }
    recent_size_ = 0;
    if (refreshes == 0 || std::abs(static_cast<double>(span) / static_cast<double>(refreshes) -
                                   period_) > kAgree * period_) {
      std::nth_element(recent_.begin(), recent_.begin() + kCheck / 2, recent_.end());
      Restart(static_cast<double>(recent_[kCheck / 2]));
      return;
    }
  }
  if (period_ <= 0) return;
  // A run of presents: the line through all their moments, where the span over the
  // count would rest on its first and last moments alone.
  const int64_t count = std::llround(static_cast<double>(interval) / period_);
  if (count < 1 || count > kMaxCount) return;
  if (size_ == kKeep) {
    first_ = (first_ + 1) % kKeep;
    --size_;
  }
  const size_t slot = (first_ + size_) % kKeep;
  intervals_[slot] = interval;
  counts_[slot] = count;
  ++size_;
  // A short run says little yet: the estimate moves to it as the run grows.
  if (size_ >= kCheck) period_ = Fit();
}

void DisplayLock::SetRetraceRate(double hz) {
  if (hz == retrace_hz_) return;
  retrace_hz_ = hz;
  Choose();
}

void DisplayLock::SetReportedRefresh(double hz) {
  meter_.Reset(hz);
  have_shown_ = false;
  Choose();
}

void DisplayLock::Choose() {
  const LockChoice next = ChooseLock(retrace_hz_, meter_.hz());
  if (next.multiple != choice_.multiple) {
    // A new lock (or none): its phase is found again.
    phase_set_ = false;
    phase_sum_ = 0;
    phase_trim_ = 0;
    shift_ = 0;
  }
  choice_ = next;
}

int64_t DisplayLock::TakeShift() {
  const int64_t shift = shift_;
  shift_ = 0;
  return shift;
}

int64_t DisplayLock::Resume(int64_t now) {
  have_shown_ = false;
  meter_.Hold();
  shift_ = 0;
  const double period = meter_.period_ns();
  if (!choice_.locked() || !shown_once_ || period <= 0) return now;
  const double since = static_cast<double>(now - last_shown_) + kTargetPhase * period;
  const double refreshes = std::ceil(since / period);
  return last_shown_ + std::llround((refreshes - kTargetPhase) * period);
}

void DisplayLock::Presented(int64_t retrace, int64_t shown) {
  if (have_shown_ && shown >= count_from_) {
    const int64_t refreshes = meter_.Refreshes(last_shown_, shown);
    const int64_t expected = choice_.locked() ? choice_.multiple : 1;
    if (refreshes <= 0) {
      ++never_presented_;  // the frame before was replaced within the same refresh
    } else if (refreshes > expected) {
      repeated_ += static_cast<uint64_t>(refreshes - expected);
    }
  }
  if (shown >= count_from_) ++presented_;
  last_shown_ = shown;
  have_shown_ = true;
  shown_once_ = true;
  meter_.Shown(shown);
  Choose();
  if (!choice_.locked()) return;

  const double period = meter_.period_ns();
  const double ahead = static_cast<double>(shown - retrace) / period;
  const double error = ahead - kTargetPhase;
  if (!phase_set_ || error >= 0.5) {
    // On taking the lock, and after the host fell a refresh or more behind (a present that
    // came a refresh late, with every one after it in step): the clock moves, once, so that
    // the next retraces fall where they should.
    shift_ = std::llround(error * period);
    phase_set_ = true;
    return;
  }
  const double max_sum = kMaxPhaseTrim / kPhaseIntegral;
  phase_sum_ = std::clamp(phase_sum_ + error, -max_sum, max_sum);
  // A retrace too far ahead of its refresh: the clock slows down a little.
  phase_trim_ = std::clamp(-(kPhaseGain * error + kPhaseIntegral * phase_sum_), -kMaxPhaseTrim,
                           kMaxPhaseTrim);
}

}  // namespace host
