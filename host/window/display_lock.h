// The real clock locked to the display's refresh. When the refresh is within 1% of the
// machine's retrace rate, or of a whole multiple of it, the real clock runs at refresh /
// retrace speed (each retrace then meets one refresh, or N), and a slow phase control keeps
// each retrace half a refresh ahead of the refresh that shows it, clear of the refresh's
// jitter on both sides. Any other refresh: no lock, the clock keeps the host's pace and
// each frame goes to the first refresh after its retrace.
//
// Pure logic on the host's clock (nanoseconds): the window feeds it the moments the display
// took its presents, and reads the clock's scale and the figures back.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace host {

struct LockChoice {
  int multiple = 0;    // refreshes per retrace; 0: no lock
  double scale = 1.0;  // the real clock's virtual seconds per host second
  bool locked() const { return multiple > 0; }
};

// The lock a display of `refresh_hz` takes for retraces at `retrace_hz` (none for 0).
LockChoice ChooseLock(double retrace_hz, double refresh_hz);

// The display's refresh from the moments it took presented frames: each interval is a whole
// number of refreshes, and the estimate is the slope of the line through a recent run of
// those moments against their refresh numbers, so the refresh's jitter averages out. Starts from
// the figure the system reports (whole hertz, or 0 when unknown) and follows a display whose
// presents show another rate.
class RefreshMeter {
 public:
  void Reset(double reported_hz);
  void Shown(int64_t at);
  // The next shown moment follows a hold (a pause, a seek): the interval to it measures
  // nothing.
  void Hold() { have_last_ = false; }
  double hz() const { return period_ > 0 ? 1e9 / period_ : 0; }
  double period_ns() const { return period_; }
  // The number of refreshes from one shown moment to the next.
  int64_t Refreshes(int64_t from, int64_t to) const;

 private:
  static constexpr size_t kKeep = 1200;  // about 20 s of presents
  static constexpr size_t kCheck = 30;   // intervals between looks for another rate
  void Restart(double period);
  double Fit() const;
  double period_ = 0;
  std::array<int64_t, kKeep> intervals_{};
  std::array<int64_t, kKeep> counts_{};  // refreshes in each
  size_t size_ = 0;
  size_t first_ = 0;
  int64_t last_ = 0;
  bool have_last_ = false;
  std::array<int64_t, kCheck> recent_{};  // the raw intervals since the last look
  size_t recent_size_ = 0;
};

class DisplayLock {
 public:
  // Where a retrace sits between two refreshes, in refreshes before the one that shows it.
  static constexpr double kTargetPhase = 0.5;
  static constexpr double kPhaseGain = 0.02;
  static constexpr double kPhaseIntegral = 0.0002;
  static constexpr double kMaxPhaseTrim = 0.0025;

  // The machine's retrace rate (from its CRT timing) and the display's reported refresh.
  void SetRetraceRate(double hz);
  void SetReportedRefresh(double hz);
  // The frame of the retrace due at host moment `retrace` reached the display at the
  // refresh at host moment `shown`.
  void Presented(int64_t retrace, int64_t shown);
  // A frame the window did not present.
  void Skipped() { ++never_presented_; }
  // The display kept what it showed (the same picture again, not presented): the refreshes
  // until the next present are not counted as repeats.
  void Unseen() { have_shown_ = false; }
  // After a hold of the machine (a pause, a seek) the clock is anchored again: the host's
  // moment at which the next retrace should come, from `now` on. Locked, that is half a
  // refresh before a refresh, the first that leaves that much time, so that the lock's
  // phase is there at once; `now` without a lock. The refreshes of the hold are not
  // counted.
  int64_t Resume(int64_t now);

  bool locked() const { return choice_.locked(); }
  int multiple() const { return choice_.multiple; }
  double refresh_hz() const { return meter_.hz(); }
  double retrace_hz() const { return retrace_hz_; }
  // The real clock's scale, the phase control's trim included: the card's sound comes at
  // its rate times this.
  double clock_scale() const { return choice_.scale * (1.0 + phase_trim_); }
  // The scale the refresh and the retrace rate ask for, without the trim.
  double nominal_scale() const { return choice_.scale; }
  // How far to move the real clock once, on taking the lock (host nanoseconds, later if
  // positive); 0 after it was taken.
  int64_t TakeShift();

  // From `settle` on, the figures below count.
  void CountFrom(int64_t settle) { count_from_ = settle; }
  uint64_t presented() const { return presented_; }
  uint64_t repeated() const { return repeated_; }  // refreshes that showed the frame before
  uint64_t never_presented() const { return never_presented_; }

 private:
  void Choose();

  double retrace_hz_ = 0;
  RefreshMeter meter_;
  LockChoice choice_;
  bool phase_set_ = false;
  int64_t shift_ = 0;
  double phase_sum_ = 0;
  double phase_trim_ = 0;
  int64_t last_shown_ = 0;
  bool have_shown_ = false;
  bool shown_once_ = false;
  int64_t count_from_ = 0;
  uint64_t presented_ = 0;
  uint64_t repeated_ = 0;
  uint64_t never_presented_ = 0;
};

}  // namespace host
