// How fast the card's sound is fed to the device when the real clock runs at another pace
// than the host's (locked to a display) or the device's clock is a little off its figure:
// a slow proportional control from the fill of the device's queue trims the resampling
// ratio by at most half a percent, so the queue holds its level, never runs dry and never
// grows, and the pitch moves by a few cents at most.
#pragma once

namespace host {

class RateControl {
 public:
  static constexpr double kMaxTrim = 0.005;
  // The fill the queue is held at, and how far from it the full trim is reached.
  static constexpr double kTargetSeconds = 0.030;
  static constexpr double kFullTrimSeconds = 0.025;
  // The fill is smoothed over about this long: the device takes its sound in blocks, the
  // card hands it over in others, and neither sawtooth should move the pitch.
  static constexpr double kSmoothingSeconds = 0.5;

  // The queue held `fill` seconds of sound, `elapsed` seconds after the last look.
  void Update(double fill, double elapsed);
  // The factor on the card's rate as the resampler takes it: above 1 makes less sound.
  double factor() const { return 1.0 + trim_; }
  double trim() const { return trim_; }
  // A queue that ran dry or was refilled starts the smoothing again from its new level.
  void Restart() { started_ = false; }

 private:
  bool started_ = false;
  double smoothed_ = 0;
  double trim_ = 0;
};

}  // namespace host
