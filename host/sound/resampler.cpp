#include "host/sound/resampler.h"

#include <speex/speex_resampler.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>

namespace host {

namespace {

float Level(uint8_t b) {
  return (static_cast<float>(b) - 128.0f) / 128.0f;
}

// The card's rates are fractions (a million over the DSP's time divisor): kept to a
// thousandth of a hertz.
constexpr double kRateUnit = 1000;

// speexdsp takes the ratio as a fraction and reduces it. Its rate changes are safe only
// while the reduced denominator stays the same (a change of it can make the filter read
// outside its table): the denominator is the output rate's, and the numerator one that
// shares no factor with it, a ten-millionth of the ratio at most away.
spx_uint32_t Numerator(double in_rate, spx_uint32_t den) {
  auto num = static_cast<spx_uint32_t>(std::llround(in_rate * kRateUnit));
  while (std::gcd(num, den) != 1) ++num;
  return num;
}

}  // namespace

Resampler::Resampler(double in_rate, double out_rate, int channels)
    : in_rate_(in_rate),
      out_rate_(out_rate),
      channels_(std::clamp(channels, 1, 2)),
      state_(nullptr, speex_resampler_destroy) {
  const auto den = static_cast<spx_uint32_t>(std::llround(out_rate * kRateUnit));
  const spx_uint32_t num = Numerator(in_rate, den);
  int error = 0;
  SpeexResamplerState* s = speex_resampler_init_frac(
      static_cast<spx_uint32_t>(channels_), num, den,
      static_cast<spx_uint32_t>(std::llround(in_rate)),
      static_cast<spx_uint32_t>(std::llround(out_rate)), kQuality, &error);
  if (!s) throw std::runtime_error(speex_resampler_strerror(error));
  // The first output is the first input, not the filter's length of silence.
  speex_resampler_skip_zeros(s);
  state_.reset(s);
}

Resampler::~Resampler() = default;

void Resampler::SetInRate(double in_rate) {
  if (in_rate == in_rate_) return;
  in_rate_ = in_rate;
  const auto den = static_cast<spx_uint32_t>(std::llround(out_rate_ * kRateUnit));
  speex_resampler_set_rate_frac(state_.get(), Numerator(in_rate, den), den,
                                static_cast<spx_uint32_t>(std::llround(in_rate)),
                                static_cast<spx_uint32_t>(std::llround(out_rate_)));
}

double Resampler::delay_seconds() const {
  return speex_resampler_get_input_latency(state_.get()) / in_rate_;
}

void Resampler::Process(const uint8_t* bytes, size_t frames, std::vector<float>* out) {
  if (frames == 0) return;
  SpeexResamplerState* s = state_.get();
  const size_t ch = static_cast<size_t>(channels_);
  in_.resize(frames * ch);
  for (size_t i = 0; i < in_.size(); ++i) in_[i] = Level(bytes[i]);
  size_t done = 0;
  while (done < frames) {
    const size_t room =
        static_cast<size_t>(std::ceil(static_cast<double>(frames - done) * out_rate_ / in_rate_)) +
        16;
    const size_t start = out->size();
    out->resize(start + room * ch);
    auto in_len = static_cast<spx_uint32_t>(frames - done);
    auto out_len = static_cast<spx_uint32_t>(room);
    speex_resampler_process_interleaved_float(s, in_.data() + done * ch, &in_len,
                                              out->data() + start, &out_len);
    out->resize(start + out_len * ch);
    done += in_len;
    if (in_len == 0 && out_len == 0) break;
  }
}

}  // namespace host
