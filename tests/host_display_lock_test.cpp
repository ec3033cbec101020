// The display lock and the sound's rate control against a virtual display and a virtual
// sound device: ten minutes of show at each refresh, with up to 1 ms of jitter on every
// refresh and on every callback of the device, the machine's retraces at its own rate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "gfx/modex.h"
#include "host/sound/rate_control.h"
#include "host/window/display_lock.h"
#include "pc/machine.h"
#include "pc/real_clock.h"
#include "pc/vga.h"

namespace {

constexpr int64_t kMs = 1'000'000;
constexpr int64_t kSecond = 1'000'000'000;

// The retrace rate of the show's display mode, as the modelled CRT controller sets it.
double ShowRetraceHz() {
  pc::Machine machine;
  gfx::SetModeX();
  return 1e9 / static_cast<double>(machine.vga().FramePeriod());
}

// Moments on a grid of `period` ns, each moved by up to 1 ms either way.
std::vector<int64_t> Jittered(double period, int64_t until, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int64_t> jitter(-kMs, kMs);
  std::vector<int64_t> at;
  for (int64_t i = 1; static_cast<double>(i) * period < static_cast<double>(until); ++i) {
    at.push_back(std::llround(static_cast<double>(i) * period) + jitter(rng));
  }
  return at;
}

struct Outcome {
  bool locked = false;
  int multiple = 0;
  std::vector<int64_t> runs;  // refreshes that showed each frame after the first second
  uint64_t underruns = 0;
  double min_fill = 1e9, max_fill = 0;  // seconds of sound queued, after the first second
  double max_ratio_error = 0;           // the resampling ratio against card rate x scale
};

// The window's loop on virtual clocks: the machine's retraces and the card's 5 ms blocks come
// when the real clock says; a present blocks until the first refresh after it starts; the
// device takes 512 frames at 48000 Hz at each callback.
// The sound's ratio is judged from `ratio_from` on.
Outcome RunShow(double refresh_hz, double reported_hz, double retrace_hz, int64_t length,
                int64_t ratio_from) {
  constexpr double kCardRate = 8000;
  constexpr double kDeviceRate = 48000;
  constexpr int64_t kBlock = 5 * kMs;
  constexpr double kBlockFrames = kCardRate * 0.005;
  constexpr int64_t kPresentCost = kMs / 5;
  const std::vector<int64_t> refresh = Jittered(1e9 / refresh_hz, length + 2 * kSecond, 1);
  const std::vector<int64_t> callback = Jittered(512 * 1e9 / kDeviceRate, length + 2 * kSecond, 2);
  const double true_scale = host::ChooseLock(retrace_hz, refresh_hz).scale;

  host::DisplayLock lock;
  lock.SetRetraceRate(retrace_hz);
  lock.SetReportedRefresh(reported_hz);
  lock.CountFrom(kSecond);
  host::RateControl rate(kDeviceRate, 512);
  pc::RealClock clock(0);
  const double frame_period = 1e9 / retrace_hz;

  Outcome out;
  double queue = host::RateControl::kTargetSeconds * kDeviceRate;  // primed with silence
  double owed = 0;  // resampled output not yet whole frames
  int64_t busy_until = 0;
  size_t next_refresh = 0, next_callback = 0;
  std::vector<int64_t> shown_at;  // refresh index of each frame
  int64_t frame = 0, block = 0;
  const auto note_fill = [&](int64_t now) {
    if (now < kSecond) return;
    out.min_fill = std::min(out.min_fill, queue / kDeviceRate);
    out.max_fill = std::max(out.max_fill, queue / kDeviceRate);
  };
  for (;;) {
    const int64_t frame_time = std::llround(static_cast<double>(frame + 1) * frame_period);
    const int64_t block_time = block * kBlock;
    const bool is_frame = frame_time <= block_time;
    const int64_t virtual_time = is_frame ? frame_time : block_time;
    if (virtual_time > length) break;
    const int64_t now = std::max(clock.HostTime(virtual_time), busy_until);
    while (callback[next_callback] < now) {
      note_fill(callback[next_callback]);
      if (queue < 512) {
        ++out.underruns;
        queue = 0;
      } else {
        queue -= 512;
      }
      ++next_callback;
    }
    if (!is_frame) {
      rate.Look(now, static_cast<uint32_t>(queue));
      const double in_rate = kCardRate * lock.clock_scale() * rate.factor();
      if (now >= ratio_from) {
        out.max_ratio_error =
            std::max(out.max_ratio_error, std::abs(in_rate / (kCardRate * true_scale) - 1));
      }
      owed += kBlockFrames * kDeviceRate / in_rate;
      queue += std::floor(owed);
      owed -= std::floor(owed);
      rate.Queued(static_cast<uint32_t>(queue));
      note_fill(now);
      ++block;
      continue;
    }
    while (refresh[next_refresh] <= now + kPresentCost) ++next_refresh;
    const int64_t shown = refresh[next_refresh];
    busy_until = shown + kMs / 10;
    if (virtual_time >= kSecond) shown_at.push_back(static_cast<int64_t>(next_refresh));
    lock.Presented(clock.HostTime(virtual_time), busy_until);
    clock.SetScale(lock.clock_scale(), virtual_time);
    clock.Shift(lock.TakeShift());
    ++frame;
  }
  for (size_t i = 1; i < shown_at.size(); ++i) out.runs.push_back(shown_at[i] - shown_at[i - 1]);
  out.locked = lock.locked();
  out.multiple = lock.multiple();
  return out;
}

TEST(DisplayLock, LocksWithinOnePercentOfTheRetraceRateOrAWholeMultiple) {
  const double retrace = ShowRetraceHz();
  EXPECT_NEAR(retrace, 59.71, 0.01);
  struct Case {
    double refresh;
    int multiple;
  };
  const Case cases[] = {{59.94, 1}, {60.00, 1}, {60.05, 1}, {59.2, 1}, {60.3, 1},
                        {58.9, 0},  {61.0, 0},  {75, 0},    {120, 2},  {144, 0},
                        {165, 0},   {179.1, 3}, {50, 0},    {0, 0}};
  for (const Case& c : cases) {
    const host::LockChoice choice = host::ChooseLock(retrace, c.refresh);
    EXPECT_EQ(choice.multiple, c.multiple) << c.refresh << " Hz";
    if (choice.locked()) {
      EXPECT_NEAR(choice.scale, c.refresh / (c.multiple * retrace), 1e-12);
    } else {
      EXPECT_EQ(choice.scale, 1.0) << c.refresh << " Hz";
    }
  }
}

TEST(DisplayLock, EveryFrameReachesTheScreenAndTheSoundNeitherRunsDryNorGrows) {
  const double retrace = ShowRetraceHz();
  struct Case {
    double refresh;
    double reported;  // what the system says: whole hertz, or 0 (measured from the first
                      // presents: the sound's ratio is judged once it is)
    int multiple;
  };
  const Case cases[] = {{59.94, 59, 1}, {60.00, 60, 1}, {60.05, 60, 1}, {60.00, 0, 1},
                        {75, 75, 0},    {120, 120, 2},  {144, 144, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.refresh << " Hz reported as " << c.reported);
    const Outcome out =
        RunShow(c.refresh, c.reported, retrace, 600 * kSecond, (c.reported > 0 ? 1 : 2) * kSecond);
    EXPECT_EQ(out.multiple, c.multiple);
    ASSERT_GT(out.runs.size(), 35000u);
    if (c.multiple > 0) {
      // Each frame exactly N refreshes: none repeated, none replaced before it was seen.
      const auto off = std::count_if(out.runs.begin(), out.runs.end(),
                                     [&](int64_t n) { return n != c.multiple; });
      EXPECT_EQ(off, 0);
      EXPECT_LE(out.max_ratio_error, 0.005);
    } else {
      // No lock: every frame seen, none held much longer than the rates force.
      const auto forced = static_cast<int64_t>(std::ceil(c.refresh / retrace));
      EXPECT_EQ(std::count(out.runs.begin(), out.runs.end(), 0), 0);
      EXPECT_LE(*std::max_element(out.runs.begin(), out.runs.end()), forced + 1);
    }
    EXPECT_EQ(out.underruns, 0u);
    EXPECT_GE(out.min_fill, 0.005);
    EXPECT_LE(out.max_fill, 0.060);
  }
}

// The measured refresh settles on the display's own rate from the reported whole hertz,
// and follows a display whose presents show another rate.
TEST(RefreshMeter, FindsTheRefreshFromThePresentsAndFollowsAChange) {
  struct Case {
    double reported;
    double first, then;  // the display's true rates, before and after a change
  };
  const Case cases[] = {{59, 59.94, 59.94}, {60, 60.05, 60.05}, {0, 75, 75}, {60, 60, 75}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.reported << " -> " << c.first << ", " << c.then);
    host::RefreshMeter meter;
    meter.Reset(c.reported);
    for (int64_t at : Jittered(1e9 / c.first, 20 * kSecond, 3)) meter.Shown(at);
    EXPECT_NEAR(meter.hz(), c.first, 0.01);
    for (int64_t at : Jittered(1e9 / c.then, 20 * kSecond, 4)) meter.Shown(20 * kSecond + at);
    EXPECT_NEAR(meter.hz(), c.then, 0.01);
  }
}

}  // namespace
