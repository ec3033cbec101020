// How fast the card's sound is fed to the device when the real clock runs at another pace
// than the host's (locked to a display) or the device's clock is off its figure. Two parts:
// the device's own pace, measured from what it takes from its queue (some run a few percent
// off their nominal rate: SDL's file driver takes about 50,500 frames a second for 48,000),
// and a slow proportional control from the queue's fill that trims the resampling ratio by
// at most half a percent, so the queue holds its level, never runs dry and never grows, and
// the pitch moves by a few cents at most.
//
// Pure logic on the host's clock (nanoseconds): the sound path tells it the queue's fill at
// each block of the card's sound and what it added, and reads the factor back.
#pragma once
#include <cstdint>

namespace host {

// The device's frames a second, from the frames it took from the queue: the slope of a
// least-squares line through (moment, frames taken so far), over a window of a few seconds.
// The device takes its sound in blocks (512 frames every 10.7 ms at 48 kHz) that the looks
// see at moments of their own: the line through all of them finds the pace within about a
// percent after a tenth of a second, where the frames over the span would be off by a whole
// block. Until the first window is complete the line so far stands for the pace.
class DevicePace {
 public:
  static constexpr int64_t kWindow = 2'000'000'000;
  // The line so far is believed from this span on, and only within this much of nominal.
  static constexpr int64_t kFirstSpan = 100'000'000;
  static constexpr double kBelief = 0.1;

  explicit DevicePace(double nominal = 48000) : nominal_(nominal) {}
  // The device had taken `taken` frames in all by host moment `now`.
  void Taken(int64_t now, uint64_t taken);
  // What it took since the last look is not its pace (it ran dry, or the card paused): the
  // window starts again from the next look.
  void Restart() { points_ = 0; }
  // The pace (the nominal rate until measured).
  double rate() const { return rate_ > 0 ? rate_ : nominal_; }
  bool known() const { return rate_ > 0; }
  double nominal() const { return nominal_; }

 private:
  void Add(int64_t now, uint64_t taken);
  double Slope() const;

  double nominal_;
  double rate_ = 0;
  bool have_window_ = false;  // a whole window measured
  // The window's points, relative to its first.
  int64_t start_ = 0;
  uint64_t start_taken_ = 0;
  int64_t last_ = 0;
  int points_ = 0;
  double sum_t_ = 0, sum_y_ = 0, sum_tt_ = 0, sum_ty_ = 0;
};

class RateControl {
 public:
  static constexpr double kMaxTrim = 0.005;
  // The fill the queue is held at, and how far from it the full trim is reached.
  static constexpr double kTargetSeconds = 0.030;
  static constexpr double kFullTrimSeconds = 0.025;
  // The fill is smoothed over about this long: the device takes its sound in blocks, the
  // card hands it over in others, and neither sawtooth should move the pitch.
  static constexpr double kSmoothingSeconds = 0.5;
  // The card stopped for longer than this: the queue emptied by itself, it did not run dry.
  static constexpr int64_t kPause = 100'000'000;

  // `device_rate`: the device's frames a second as opened; `device_block`: the frames it
  // takes at a time.
  explicit RateControl(double device_rate = 48000, uint32_t device_block = 512)
      : pace_(device_rate), block_(device_block) {}

  // At a block of the card's sound, before it is queued: the host's moment (ns) and the
  // frames in the device's queue.
  void Look(int64_t now, uint32_t queued);
  // The queue was found empty when the block came to be added, at host moment `now` (and a
  // cushion of silence goes in first): after the first sound, an underrun.
  void RanDry(int64_t now);
  // The frames in the queue once the block (and any cushion) was added.
  void Queued(uint32_t queued) {
    queued_after_ = queued;
    known_at_ = last_look_;
    known_ = queued;
  }
  // A new stream of the card's sound (another rate or channel count): the fill's smoothing
  // starts again from the next look.
  void Restart() { started_ = false; }

  // The factor on the card's rate as the resampler takes it, the device's pace and the trim
  // both in it: above 1 makes less sound.
  double factor() const { return (1.0 + trim_) * pace_.nominal() / pace_.rate(); }
  double trim() const { return trim_; }
  double max_trim() const { return max_trim_; }
  const DevicePace& pace() const { return pace_; }

  // The fill at each look while the card played (seconds), and the times the queue ran dry
  // after the first sound; of those, the ones where the host came back so long after it
  // last saw the queue that what it saw would have run out at the device's pace whatever
  // the control did (the host busy elsewhere, or the machine paused).
  double fill_min() const { return looks_ ? fill_min_ : 0; }
  double fill_max() const { return fill_max_; }
  double fill_mean() const { return looks_ ? fill_sum_ / static_cast<double>(looks_) : 0; }
  uint64_t underruns() const { return underruns_; }
  uint64_t underruns_host_away() const { return underruns_away_; }

  // The trim alone: the queue held `fill` seconds of sound, `elapsed` seconds after the last
  // look.
  void Update(double fill, double elapsed);

 private:
  DevicePace pace_;
  uint32_t block_;
  bool started_ = false;
  double smoothed_ = 0;
  double trim_ = 0;
  double max_trim_ = 0;
  bool playing_ = false;
  int64_t last_look_ = 0;
  uint32_t queued_after_ = 0;
  bool dry_before_ = false;  // the first sound found the queue empty
  // The last time the queue was seen holding something, and how much.
  int64_t known_at_ = 0;
  uint32_t known_ = 0;
  uint64_t taken_ = 0;
  uint64_t looks_ = 0;
  uint64_t underruns_ = 0, underruns_away_ = 0;
  double fill_min_ = 0, fill_max_ = 0, fill_sum_ = 0;
};

}  // namespace host
