#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "host/resampler.h"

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
    double expected = static_cast<double>(calls * c.chunk) * c.out_rate / c.in_rate;
    double frames = static_cast<double>(out.size()) / c.channels;
    EXPECT_NEAR(frames, expected, 1.0);
  }
}

TEST(Resampler, LevelsChannelsAndContinuity) {
  // A stereo ramp up on the left and down on the right, fed in uneven pieces.
  const size_t n = 200;
  std::vector<uint8_t> input;
  for (size_t i = 0; i < n; ++i) {
    input.push_back(static_cast<uint8_t>(28 + i));
    input.push_back(static_cast<uint8_t>(228 - i));
  }
  host::Resampler r(8000, 48000, 2);
  std::vector<float> out;
  const size_t pieces[] = {1, 13, 2, 90, 94};
  size_t at = 0;
  for (size_t p : pieces) {
    r.Process(input.data() + 2 * at, p, &out);
    at += p;
  }
  ASSERT_EQ(at, n);
  ASSERT_EQ(out.size() % 2, 0u);
  // After the first frame (which starts from silence) both ramps move by 1/6 step per frame.
  const float step = 1.0f / 128.0f / 6.0f;
  size_t first = 6 * 2;  // the output frame at input frame 1, the ramps' start
  EXPECT_NEAR(out[first], (28.0f - 128.0f) / 128.0f, 1e-5);
  EXPECT_NEAR(out[first + 1], (228.0f - 128.0f) / 128.0f, 1e-5);
  for (size_t i = first + 2; i < out.size(); i += 2) {
    ASSERT_NEAR(out[i] - out[i - 2], step, 1e-4) << "left, frame " << i / 2;
    ASSERT_NEAR(out[i + 1] - out[i - 1], -step, 1e-4) << "right, frame " << i / 2;
  }
  // Silence and the extremes map onto 0 and about +-1.
  host::Resampler same(8000, 8000, 1);
  const uint8_t levels[] = {0x80, 0x00, 0xFF, 0x80};
  std::vector<float> l;
  same.Process(levels, 4, &l);
  ASSERT_EQ(l.size(), 4u);
  EXPECT_FLOAT_EQ(l[0], 0.0f);  // the frame carried in: silence before the first call
  EXPECT_FLOAT_EQ(l[1], 0.0f);  // 0x80
  EXPECT_FLOAT_EQ(l[2], -1.0f);
  EXPECT_NEAR(l[3], 127.0f / 128.0f, 1e-6);
}

}  // namespace
