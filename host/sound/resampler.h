// Unsigned 8-bit sound at the card's rate to float samples at the sound device's rate, through
// speexdsp's windowed-sinc resampler: the images of the card's rate stay far below hearing,
// and only a few milliseconds of input are held back (a resampling SDL audio stream holds
// back 1024 input frames, 128 ms at 8000 Hz). The window and modplay both play through it.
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
  // 3 ms delay, at the processor cost of linear interpolation.
  static constexpr int kQuality = 3;

  Resampler(double in_rate, double out_rate, int channels);
  ~Resampler();
  Resampler(const Resampler&) = delete;
  Resampler& operator=(const Resampler&) = delete;

  // Appends the output frames (channels floats each, -1..1) that `frames` whole input frames
  // make; the filter's state carries over to the next call, so the way the input is cut
  // into calls does not change the output.
  void Process(const uint8_t* bytes, size_t frames, std::vector<float>* out);
  double in_rate() const { return in_rate_; }
  // Takes the input at another rate from now on, the filter's state kept (the rate control's
  // trims of a few tenths of a percent).
  void SetInRate(double in_rate);
  int channels() const { return channels_; }
  // How long the filter holds the input back, in seconds.
  double delay_seconds() const;

 private:
  double in_rate_;
  double out_rate_;
  int channels_;
  std::unique_ptr<SpeexResamplerState_, void (*)(SpeexResamplerState_*)> state_;
  std::vector<float> in_;
};

}  // namespace host
