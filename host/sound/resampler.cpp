#include "host/sound/resampler.h"

#include <speex/speex_resampler.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

namespace host {

namespace {

float Level(uint8_t b) {
  return (static_cast<float>(b) - 128.0f) / 128.0f;
}

// The card's rates are fractions (a million over the DSP's time divisor): kept to a
// thousandth of a hertz where the first stage takes the whole ratio.
constexpr double kRateUnit = 1000;
constexpr double kOne = 4294967296.0;  // the position's fixed point
// The interpolator's points around its position: two before, the one at, three after.
constexpr size_t kBefore = 2, kAfter = 3, kPoints = kBefore + 1 + kAfter;

// The Lagrange weights of the points at -2..3 for a position x in [0, 1) after point 0: each
// the product of (x - m) over the other points, over the same product at the point itself.
struct Weights {
  float w[kPoints];
  explicit Weights(float x) {
    const float a = x + 2, b = x + 1, d = x - 1, e = x - 2, f = x - 3;
    const float ab = a * b, abx = ab * x, ef = e * f, def = d * ef;
    w[0] = b * x * def * (-1.0f / 120);
    w[1] = a * x * def * (1.0f / 24);
    w[2] = ab * def * (-1.0f / 12);
    w[3] = abx * ef * (1.0f / 12);
    w[4] = abx * d * f * (-1.0f / 24);
    w[5] = abx * d * e * (1.0f / 120);
  }
};

// Output frames from the first stage's frames m, CH channels each, at position (32 bits of
// fraction) and on by step; returns the position after the last.
template <size_t CH>
uint64_t InterpolateFrames(const float* m, uint64_t position, uint64_t step, size_t count,
                           float* out) {
  for (size_t i = 0; i < count; ++i) {
    const Weights w(
        static_cast<float>(static_cast<double>(static_cast<uint32_t>(position)) / kOne));
    const float* p = m + (static_cast<size_t>(position >> 32) - kBefore) * CH;
    for (size_t c = 0; c < CH; ++c) {
      out[c] = w.w[0] * p[c] + w.w[1] * p[CH + c] + w.w[2] * p[2 * CH + c] +
               w.w[3] * p[3 * CH + c] + w.w[4] * p[4 * CH + c] + w.w[5] * p[5 * CH + c];
    }
    out += CH;
    position += step;
  }
  return position;
}

}  // namespace

Resampler::Resampler(double in_rate, double out_rate, int channels)
    : in_rate_(in_rate),
      out_rate_(out_rate),
      channels_(std::clamp(channels, 1, 2)),
      nominal_in_(in_rate),
      middle_(out_rate),
      state_(nullptr, speex_resampler_destroy) {
  if (!(in_rate > 0) || !(out_rate > 0)) throw std::invalid_argument("resampler: no rate");
  // A whole factor near the ratio when the rate rises (the card's 8000 Hz to 48000 Hz: 6);
  // otherwise the first stage takes the whole ratio and the second only the trims.
  const long factor = std::min<long>(std::lround(out_rate / in_rate), kMostFactor);
  spx_uint32_t num, den;
  if (factor >= 2) {
    num = 1;
    den = static_cast<spx_uint32_t>(factor);
    middle_ = in_rate * static_cast<double>(factor);
  } else {
    num = static_cast<spx_uint32_t>(std::llround(in_rate * kRateUnit));
    den = static_cast<spx_uint32_t>(std::llround(out_rate * kRateUnit));
  }
  int error = 0;
  SpeexResamplerState* s =
      speex_resampler_init_frac(static_cast<spx_uint32_t>(channels_), num, den,
                                static_cast<spx_uint32_t>(std::llround(in_rate)),
                                static_cast<spx_uint32_t>(std::llround(middle_)), kQuality, &error);
  if (!s) throw std::runtime_error(speex_resampler_strerror(error));
  // The first output is the first input, not the filter's length of silence.
  speex_resampler_skip_zeros(s);
  state_.reset(s);
  // Silence before the first frame, where the interpolator's first points reach.
  middle_frames_.assign(kBefore * static_cast<size_t>(channels_), 0.0f);
  position_ = static_cast<uint64_t>(kBefore) << 32;
  SetInRate(in_rate);
}

Resampler::~Resampler() = default;

void Resampler::SetInRate(double in_rate) {
  if (!(in_rate > 0)) return;  // no rate to follow: the last one stays
  in_rate_ = in_rate;
  const double step = in_rate / nominal_in_ * middle_ / out_rate_;
  step_ = std::max<uint64_t>(1, static_cast<uint64_t>(std::llround(step * kOne)));
}

double Resampler::delay_seconds() const {
  return speex_resampler_get_input_latency(state_.get()) / nominal_in_ +
         static_cast<double>(kAfter) / middle_;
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
        static_cast<size_t>(std::ceil(static_cast<double>(frames - done) * middle_ / nominal_in_)) +
        16;
    const size_t start = middle_frames_.size();
    middle_frames_.resize(start + room * ch);
    auto in_len = static_cast<spx_uint32_t>(frames - done);
    auto out_len = static_cast<spx_uint32_t>(room);
    speex_resampler_process_interleaved_float(s, in_.data() + done * ch, &in_len,
                                              middle_frames_.data() + start, &out_len);
    middle_frames_.resize(start + out_len * ch);
    done += in_len;
    if (in_len == 0 && out_len == 0) break;
  }
  Interpolate(out);
}

void Resampler::Interpolate(std::vector<float>* out) {
  const size_t ch = static_cast<size_t>(channels_);
  const size_t have = middle_frames_.size() / ch;
  if (have <= kAfter) return;
  // The positions whose last point the first stage has given: below frame have - kAfter.
  const uint64_t limit = static_cast<uint64_t>(have - kAfter) << 32;
  const size_t count = limit > position_ ? (limit - position_ + step_ - 1) / step_ : 0;
  const size_t start = out->size();
  out->resize(start + count * ch);
  float* o = out->data() + start;
  const float* m = middle_frames_.data();
  position_ = ch == 1 ? InterpolateFrames<1>(m, position_, step_, count, o)
                      : InterpolateFrames<2>(m, position_, step_, count, o);
  // The frames the next positions no longer reach.
  const size_t drop = std::min(static_cast<size_t>(position_ >> 32) - kBefore, have);
  middle_frames_.erase(middle_frames_.begin(),
                       middle_frames_.begin() + static_cast<std::ptrdiff_t>(drop * ch));
  position_ -= static_cast<uint64_t>(drop) << 32;
}

}  // namespace host
