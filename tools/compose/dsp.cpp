/*
 * Arithmetic for building samples: waveforms, noise, filtering, soft clipping and conversion to 8
 * bits. Sine and Exp sum their own series rather than call the math library, and SoftClip and
 * LowPass rest on Exp.
 */
#include "tools/compose/dsp.h"

#include <algorithm>
#include <cmath>

namespace compose {

double Sine(double cycles) {
  // Reduce to [-0.5, 0.5) cycles, then fold to [-0.25, 0.25] where the series converges fast.
  double c = cycles - static_cast<double>(static_cast<int64_t>(cycles));
  if (c >= 0.5) c -= 1.0;
  if (c < -0.5) c += 1.0;
  // Uses the mirror symmetry around a quarter cycle: 0.4 becomes 0.1, which has the same sine.
  if (c > 0.25) c = 0.5 - c;
  if (c < -0.25) c = -0.5 - c;
  const double x = 2.0 * kPi * c;
  const double x2 = x * x;
  double term = x, sum = x;
  for (int n = 1; n < 12; ++n) {
    term *= -x2 / static_cast<double>((2 * n) * (2 * n + 1));
    sum += term;
  }
  return sum;
}

double Exp(double x) {
  // exp(x) = exp(x / 2^k)^(2^k) with a short series for the small argument.
  int k = 0;
  double r = x;
  // Halving 3 gives 1.5, 0.75, 0.375, so k is 3 and the sum is squared three times. x must be
  // finite, as infinity never shrinks.
  while (r > 0.5 || r < -0.5) {
    r *= 0.5;
    ++k;
  }
  double term = 1.0, sum = 1.0;
  for (int n = 1; n < 16; ++n) {
    term *= r / static_cast<double>(n);
    sum += term;
  }
  for (int i = 0; i < k; ++i) sum *= sum;
  return sum;
}

// This is tanh(x). Working on the absolute value keeps e at 1 or below, so large inputs can't
// overflow.
double SoftClip(double x) {
  const double e = Exp(-2.0 * std::abs(x));
  const double t = (1.0 - e) / (1.0 + e);
  return x < 0 ? -t : t;
}

// A xorshift generator: a state of zero would stay zero, so the seed must be nonzero.
double Noise::Next() {
  state_ ^= state_ << 13;
  state_ ^= state_ >> 17;
  state_ ^= state_ << 5;
  return static_cast<double>(state_) / 2147483648.0 - 1.0;
}

LowPass::LowPass(double cutoff_hz, double rate_hz) : a_(Exp(-2.0 * kPi * cutoff_hz / rate_hz)) {}

// Each output depends on the previous one, so use a separate filter for each signal.
double LowPass::operator()(double x) {
  y_ = x + a_ * (y_ - x);
  return y_;
}

std::vector<int8_t> Quantize(const std::vector<double>& signal, double peak) {
  double largest = 0;
  for (double v : signal) largest = std::max(largest, std::abs(v));
  // Silence gets scale 0 rather than a division by zero.
  const double scale = largest > 0 ? peak / largest : 0;
  std::vector<int8_t> out;
  out.reserve(signal.size() + 1);
  for (double v : signal) {
    const double s = v * scale;
    const int64_t r = static_cast<int64_t>(s < 0 ? s - 0.5 : s + 0.5);
    out.push_back(static_cast<int8_t>(std::clamp<int64_t>(r, -128, 127)));
  }
  // PutInstrument rejects samples of odd length.
  if (out.size() % 2 != 0) out.push_back(0);
  return out;
}

}  // namespace compose
