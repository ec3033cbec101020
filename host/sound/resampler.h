// Unsigned 8-bit sound at the card's rate to float samples at the sound device's rate, in two
// stages: speexdsp's windowed-sinc filter raises the rate by a whole factor (its table of
// fixed phases, the cheap way), then a six-point Lagrange interpolator takes that to the
// device's rate. The second stage sees a signal oversampled six times or more, so its own
// images stay far below hearing, and it alone follows the trims of the rate (the display
// lock's, the rate control's), which leave the filter as it is. Only a few milliseconds of
// input are held back (a resampling SDL audio stream holds back 1024 input frames, 128 ms at
// 8000 Hz). The window and modplay both play through it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct SpeexResamplerState_;  // speexdsp's resampler

namespace host {

class Resampler {
 public:
  // speexdsp's quality 0..10; this one keeps the images below -100 dB at 8000 Hz with a
  // 3 ms delay.
  static constexpr int kQuality = 3;
  // The largest whole factor the first stage takes (its table of phases stays small).
  static constexpr int kMostFactor = 8;

  Resampler(double in_rate, double out_rate, int channels);
  ~Resampler();
  Resampler(const Resampler&) = delete;
  Resampler& operator=(const Resampler&) = delete;

  // Appends the output frames (channels floats each, -1..1) that `frames` whole input frames
  // make; both stages' state carries over to the next call, so the way the input is cut into
  // calls does not change the output.
  void Process(const uint8_t* bytes, size_t frames, std::vector<float>* out);
  double in_rate() const { return in_rate_; }
  // Takes the input at another rate from now on (the rate control's trims of a few tenths
  // of a percent, a device's measured pace): only the interpolator's step changes.
  void SetInRate(double in_rate);
  int channels() const { return channels_; }
  // How long the two stages hold the input back, in seconds.
  double delay_seconds() const;

 private:
  // The first stage's output so far, through the interpolator to the device's rate.
  void Interpolate(std::vector<float>* out);

  double in_rate_;
  double out_rate_;
  int channels_;
  double nominal_in_;  // the rate the first stage was built for
  double middle_;      // its output's rate at the nominal input rate
  std::unique_ptr<SpeexResamplerState_, void (*)(SpeexResamplerState_*)> state_;
  std::vector<float> in_;
  // The first stage's frames from two before the interpolator's position on; the position
  // and its step in frames of that stage, with 32 bits of fraction, exact from call to call.
  std::vector<float> middle_frames_;
  uint64_t position_ = 0;
  uint64_t step_ = 0;
};

}  // namespace host
