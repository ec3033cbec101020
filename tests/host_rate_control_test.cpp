// The sound's rate control against a virtual device whose pace is off its nominal rate, from
// the first block of the card's sound: the queue starts empty (a cushion of silence, then the
// card's blocks every 5 ms), the device takes 512 frames at each of its callbacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>

#include "host/sound/rate_control.h"

namespace {

constexpr int64_t kMs = 1'000'000;
constexpr int64_t kSecond = 1'000'000'000;
constexpr double kNominal = 48000;
constexpr uint32_t kCushion = 1440;  // 30 ms, as the sound path adds to an empty queue
constexpr uint32_t kCeiling = 3840;  // 80 ms
constexpr uint32_t kDeviceBlock = 512;

struct Outcome {
  uint64_t gaps = 0;     // callbacks that found less than a block: silence heard
  uint64_t dropped = 0;  // frames over the ceiling, thrown away: a jump heard
  uint64_t underruns = 0, underruns_host_away = 0;
  double min_fill = 1, max_fill = 0;  // seconds, after the first three
  double rate_error_at_3s = 1;        // the measured pace against the device's
};

// `device_hz`: the device's true pace; `jitter`: each callback and each block up to this
// early or late; from `stall_at` the host is away for `stall` (the blocks due meanwhile come
// at its end, at once).
Outcome Play(double device_hz, int64_t jitter, int64_t length, uint32_t seed, int64_t stall_at = 0,
             int64_t stall = 0) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int64_t> shake(-jitter, jitter);
  host::RateControl rate(kNominal);
  const double callback_period = kDeviceBlock * 1e9 / device_hz;
  Outcome out;
  double queue = 0, owed = 0;
  int64_t next_callback = std::llround(callback_period / 3);
  int64_t callbacks = 0;
  for (int64_t block = 0;; ++block) {
    int64_t now = block * 5 * kMs + shake(rng) + jitter;
    if (now > length) break;
    if (stall > 0 && now >= stall_at && now < stall_at + stall) now = stall_at + stall;
    while (next_callback <= now) {
      if (queue < kDeviceBlock) {
        if (block > 0) ++out.gaps;
        queue = 0;
      } else {
        queue -= kDeviceBlock;
      }
      ++callbacks;
      next_callback =
          std::llround(static_cast<double>(callbacks + 1) * callback_period) + shake(rng) + jitter;
    }
    const auto queued = static_cast<uint32_t>(queue);
    rate.Look(now, queued);
    if (now >= 3 * kSecond) {
      out.min_fill = std::min(out.min_fill, queue / kNominal);
      out.max_fill = std::max(out.max_fill, queue / kNominal);
      if (out.rate_error_at_3s == 1) {
        out.rate_error_at_3s = std::abs(rate.pace().rate() / device_hz - 1);
      }
    }
    // 40 frames of the card at 8000 Hz, resampled at the factor.
    owed += 40 * kNominal / (8000 * rate.factor());
    const double made = std::floor(owed);
    owed -= made;
    if (queue == 0) {
      rate.RanDry(now);
      queue += kCushion;
    }
    const double room = std::max(0.0, kCeiling - queue);
    out.dropped += static_cast<uint64_t>(std::max(0.0, made - room));
    queue += std::min(made, room);
    rate.Queued(static_cast<uint32_t>(queue));
  }
  out.underruns = rate.underruns();
  out.underruns_host_away = rate.underruns_host_away();
  return out;
}

TEST(RateControl, TheQueueNeverRunsDryFromTheFirstBlockWhateverTheDevicesPace) {
  // SDL's file driver takes 50,230 to 50,770 frames a second for 48,000; other devices are
  // a little slow or fast.
  const double paces[] = {48000, 48100, 47700, 50230, 50770, 45600};
  for (const double pace : paces) {
    for (const int64_t jitter : {0 * kMs, 1 * kMs}) {
      SCOPED_TRACE(testing::Message() << pace << " frames/s, jitter " << jitter / kMs << " ms");
      const Outcome out = Play(pace, jitter, 60 * kSecond, 7);
      EXPECT_EQ(out.gaps, 0u);
      EXPECT_EQ(out.dropped, 0u);
      EXPECT_EQ(out.underruns, 0u);
      EXPECT_EQ(out.underruns_host_away, 0u);
      EXPECT_LE(out.rate_error_at_3s, 0.003);
      EXPECT_GE(out.min_fill, 0.010);
      EXPECT_LE(out.max_fill, 0.060);
    }
  }
}

// A host away longer than the queue lasts: the queue runs dry, once, and the control says
// it was the host's absence; a short absence the queue rides out.
TEST(RateControl, AnUnderrunAfterTheHostWasAwayIsCountedAsSuch) {
  struct Case {
    int64_t stall;
    uint64_t underruns;
  };
  const Case cases[] = {{10 * kMs, 0}, {60 * kMs, 1}, {200 * kMs, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "away " << c.stall / kMs << " ms");
    const Outcome out = Play(50770, 1 * kMs, 20 * kSecond, 9, 10 * kSecond, c.stall);
    EXPECT_EQ(out.underruns, c.underruns);
    EXPECT_EQ(out.underruns_host_away, c.underruns);
    EXPECT_EQ(out.gaps > 0, c.underruns > 0);
  }
}

// The pace from the line through every look, where the device's blocks and the looks come
// at moments of their own.
TEST(DevicePace, FindsThePaceWithinAPercentAfterATenthOfASecond) {
  struct Case {
    double pace;
    int64_t span;
    double within;
  };
  const Case cases[] = {{50770, 100 * kMs, 0.01},
                        {50770, 500 * kMs, 0.005},
                        {47700, 200 * kMs, 0.006},
                        {48000, 2 * kSecond, 0.001},
                        {50230, 6 * kSecond, 0.001}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pace << " after " << c.span / kMs << " ms");
    host::DevicePace pace(kNominal);
    EXPECT_EQ(pace.rate(), kNominal);
    const double period = kDeviceBlock * 1e9 / c.pace;
    uint64_t taken = 0;
    int64_t next = std::llround(period * 0.7);
    for (int64_t now = 0; now <= c.span; now += 5 * kMs) {
      while (next <= now) {
        taken += kDeviceBlock;
        next += std::llround(period);
      }
      pace.Taken(now, taken);
    }
    EXPECT_TRUE(pace.known());
    EXPECT_NEAR(pace.rate() / c.pace, 1, c.within);
  }
}

}  // namespace
