#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <numbers>
#include <random>
#include <stdexcept>
#include <vector>

#include "host/sound/resampler.h"

namespace {

TEST(Resampler, OutputCountFollowsTheRatioAcrossChunks) {
  struct Case {
    double in_rate, out_rate;
    int channels;
    size_t chunk;  // input frames per call
  };
  const Case cases[] = {
      {8000, 48000, 1, 40}, {8000, 44100, 1, 7},      {15873.02, 48000, 2, 79},
      {22050, 48000, 2, 1}, {1e6 / 126, 48000, 1, 3}, {48000, 48000, 1, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in_rate);
    host::Resampler r(c.in_rate, c.out_rate, c.channels);
    const size_t calls = 500;
    std::vector<uint8_t> input(c.chunk * static_cast<size_t>(c.channels), 0x80);
    std::vector<float> out;
    for (size_t i = 0; i < calls; ++i) r.Process(input.data(), c.chunk, &out);
    // All of it comes out but what the filter holds back, a few milliseconds.
    EXPECT_GT(r.delay_seconds(), 0);
    EXPECT_LE(r.delay_seconds(), 0.005);
    double expected =
        (static_cast<double>(calls * c.chunk) / c.in_rate - r.delay_seconds()) * c.out_rate;
    double frames = static_cast<double>(out.size()) / c.channels;
    EXPECT_NEAR(frames, expected, 2.0);
  }
}

// The rate control trims the input rate by up to 0.5% at every block: a tone through it
// stays as smooth as the tone itself (no step where a rate changed), the output's length
// follows the rates, and the filter never leaves its table (a change of speexdsp's reduced
// fraction could make it read outside).
TEST(Resampler, TrimmedRatesKeepTheSoundWhole) {
  constexpr double kTone = 500;
  // The largest second difference of the output, and its length against the rates'.
  const auto run = [&](double in_rate, double most) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> trim(-most, most);
    host::Resampler r(in_rate, 48000, 1);
    std::vector<float> out;
    double expected = 0;
    int64_t n = 0;
    for (int i = 0; i < 5000; ++i) {
      std::vector<uint8_t> input(40);
      for (uint8_t& b : input) {
        const double phase = 2 * std::numbers::pi * kTone * static_cast<double>(n++) / in_rate;
        b = static_cast<uint8_t>(std::lround(128 + 100 * std::sin(phase)));
      }
      const double rate = in_rate * (1 + trim(rng));
      r.SetInRate(rate);
      r.Process(input.data(), input.size(), &out);
      expected += static_cast<double>(input.size()) * 48000 / rate;
    }
    double worst = 0;
    for (size_t i = 2000; i + 2 < out.size(); ++i) {
      worst = std::max(worst, static_cast<double>(std::abs(out[i + 2] - 2 * out[i + 1] + out[i])));
    }
    return std::pair{worst, static_cast<double>(out.size()) / expected};
  };
  for (double in_rate : {8000.0, 1e6 / 126, 22050.0}) {
    SCOPED_TRACE(in_rate);
    const auto [steady, steady_length] = run(in_rate, 0);
    const auto [trimmed, trimmed_length] = run(in_rate, 0.005);
    EXPECT_LE(trimmed, 1.1 * steady);
    EXPECT_NEAR(steady_length, 1.0, 5e-4);  // the filter holds a few frames back
    EXPECT_NEAR(trimmed_length, 1.0, 0.005);
  }
}

TEST(Resampler, ARateOfNothingIsRefusedOrPassedOver) {
  EXPECT_THROW(host::Resampler(0, 48000, 1), std::invalid_argument);
  EXPECT_THROW(host::Resampler(8000, -1, 1), std::invalid_argument);
  // A trim to no rate keeps the last one: the sound goes on at it.
  host::Resampler r(8000, 48000, 1);
  r.SetInRate(0);
  r.SetInRate(std::nan(""));
  EXPECT_EQ(r.in_rate(), 8000);
  std::vector<uint8_t> input(8000, 0x80);
  std::vector<float> out;
  r.Process(input.data(), input.size(), &out);
  EXPECT_NEAR(static_cast<double>(out.size()), 48000 - r.delay_seconds() * 48000, 2.0);
}

// One stereo frame of a left level rising and a right level falling.
std::vector<uint8_t> Ramps(size_t frames) {
  std::vector<uint8_t> input;
  for (size_t i = 0; i < frames; ++i) {
    input.push_back(static_cast<uint8_t>(28 + i % 200));
    input.push_back(static_cast<uint8_t>(228 - i % 200));
  }
  return input;
}

TEST(Resampler, HowTheInputIsCutIntoCallsChangesNothing) {
  const size_t n = 2000;
  const std::vector<uint8_t> input = Ramps(n);
  host::Resampler whole(8000, 48000, 2);
  std::vector<float> at_once;
  whole.Process(input.data(), n, &at_once);

  host::Resampler cut(8000, 48000, 2);
  std::vector<float> in_pieces;
  const size_t pieces[] = {1, 13, 2, 90, 94, 1000, 800};
  size_t at = 0;
  for (size_t p : pieces) {
    cut.Process(input.data() + 2 * at, p, &in_pieces);
    at += p;
  }
  ASSERT_EQ(at, n);
  ASSERT_EQ(in_pieces.size(), at_once.size());
  for (size_t i = 0; i < at_once.size(); ++i) ASSERT_FLOAT_EQ(in_pieces[i], at_once[i]) << i;
}

TEST(Resampler, LevelsAndChannelsStayApart) {
  // Held levels come out as the card's levels, each channel its own.
  struct Case {
    uint8_t left, right;
  };
  const Case cases[] = {{0x80, 0x80}, {0x00, 0xFF}, {0xFF, 0x00}, {0xC0, 0x40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.left));
    host::Resampler r(8000, 48000, 2);
    std::vector<uint8_t> input;
    for (int i = 0; i < 800; ++i) {
      input.push_back(c.left);
      input.push_back(c.right);
    }
    std::vector<float> out;
    r.Process(input.data(), 800, &out);
    ASSERT_GT(out.size(), 2000u);
    // Past the filter's start, where it has only the held level.
    for (size_t i = 1000; i < out.size(); i += 2) {
      ASSERT_NEAR(out[i], (c.left - 128.0f) / 128.0f, 1e-3) << i;
      ASSERT_NEAR(out[i + 1], (c.right - 128.0f) / 128.0f, 1e-3) << i;
    }
  }
}

// The power spectrum |X[k]|^2 of a real signal whose length is a power of two (an iterative
// radix-2 FFT).
std::vector<double> PowerSpectrum(const std::vector<double>& x) {
  const size_t n = x.size();
  std::vector<std::complex<double>> a(x.begin(), x.end());
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    const std::complex<double> w =
        std::polar(1.0, -2 * std::numbers::pi / static_cast<double>(len));
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> wk = 1;
      for (size_t k = 0; k < len / 2; ++k) {
        const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * wk;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
        wk *= w;
      }
    }
  }
  std::vector<double> power(n / 2);
  for (size_t k = 0; k < n / 2; ++k) power[k] = std::norm(a[k]);
  return power;
}

TEST(Resampler, AddsNothingAboveTheCardsBandToASine) {
  // A full-scale sine as the card plays it, 8-bit, through the path to the device's rate:
  // what lies above half the card's rate (its images, and anything the filter adds) must be
  // at least 80 dB below the tone. The tones (an eighth or three eighths of the card's rate)
  // are chosen so that their 8-bit rounding repeats every 8 samples and has no part at half
  // the card's rate itself: everything above it in the output is the resampler's doing. The
  // Pro's stereo rate (1e6 / 63 / 2) is no whole part of the device's: there the
  // interpolator works at every position between the filter's frames.
  struct Case {
    double in_rate;
    int eighths;
    double out_rate;
  };
  const Case cases[] = {
      {8000, 1, 48000}, {8000, 3, 48000}, {8000, 1, 44100}, {1e6 / 126, 3, 48000}};
  for (const Case& c : cases) {
    const double in_rate = c.in_rate;
    const double tone = in_rate * c.eighths / 8;
    SCOPED_TRACE(testing::Message() << tone << " Hz at " << in_rate << " to " << c.out_rate);
    const size_t frames = 16000;  // 2 s
    std::vector<uint8_t> input(frames);
    for (size_t n = 0; n < frames; ++n) {
      const double s = std::sin(2 * std::numbers::pi * c.eighths * static_cast<double>(n) / 8);
      input[n] = static_cast<uint8_t>(128 + std::lround(127 * s));
    }
    host::Resampler r(in_rate, c.out_rate, 1);
    std::vector<float> out;
    // In the card's 5 ms pieces.
    for (size_t at = 0; at < frames; at += 40) r.Process(input.data() + at, 40, &out);

    // 65536 samples past the start, through a Blackman-Harris window, whose side lobes lie
    // below -92 dB and fall away from the tone.
    const size_t size = 65536, skip = 8000;
    ASSERT_GE(out.size(), skip + size);
    std::vector<double> x(size);
    for (size_t n = 0; n < size; ++n) {
      const double t = 2 * std::numbers::pi * static_cast<double>(n) / static_cast<double>(size);
      x[n] = out[skip + n] * (0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) -
                              0.01168 * std::cos(3 * t));
    }
    const std::vector<double> power = PowerSpectrum(x);
    const double bin_hz = c.out_rate / static_cast<double>(size);
    double at_tone = 0, above = 0;
    for (size_t k = 0; k < power.size(); ++k) {
      const double hz = static_cast<double>(k) * bin_hz;
      if (std::abs(hz - tone) < 10) at_tone += power[k];
      // Past the window's spread of anything at half the card's rate itself.
      if (hz > in_rate / 2 + 8 * bin_hz) above += power[k];
    }
    const double db = 10 * std::log10(above / at_tone);
    RecordProperty("images_db", std::to_string(db));
    EXPECT_LT(db, -80) << "energy above half the card's rate: " << db << " dB against the tone";
    std::printf(
        "[ measured ] %.1f Hz at %.1f Hz to %.0f Hz: energy above %.0f Hz %.1f dB against the "
        "tone\n",
        tone, in_rate, c.out_rate, in_rate / 2, db);
  }
}

}  // namespace
