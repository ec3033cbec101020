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
#include "host/window/frame_pacer.h"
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

// Moments on a grid of `period` ns, each moved by up to `most` (1 ms) either way.
std::vector<int64_t> Jittered(double period, int64_t until, uint32_t seed, int64_t most = kMs) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int64_t> jitter(-most, most);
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
  double refresh_hz = 0;                // the lock's figures at the end
  double scale = 0;
};

// The window's loop on virtual clocks: the machine's retraces and the card's 5 ms blocks come
// when the real clock says; a present blocks until the first refresh after it starts; the
// device takes 512 frames at 48000 Hz at each callback.
// The sound's ratio is judged from `ratio_from` on.
Outcome RunShow(double refresh_hz, double reported_hz, double retrace_hz, int64_t length,
                int64_t ratio_from, int64_t jitter = kMs) {
  constexpr double kCardRate = 8000;
  constexpr double kDeviceRate = 48000;
  constexpr int64_t kBlock = 5 * kMs;
  constexpr double kBlockFrames = kCardRate * 0.005;
  constexpr int64_t kPresentCost = kMs / 5;
  const std::vector<int64_t> refresh = Jittered(1e9 / refresh_hz, length + 2 * kSecond, 1, jitter);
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
  out.refresh_hz = lock.refresh_hz();
  out.scale = lock.nominal_scale();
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

// The refresh and the clock's scale that VECBALLS_STATS prints are the display's and the
// clock's own, however much the refresh jitters.
TEST(DisplayLock, TheRefreshAndTheScaleItGivesAreTheDisplaysAndTheClocks) {
  const double retrace = ShowRetraceHz();
  struct Case {
    double refresh;
    int64_t jitter;
  };
  const Case cases[] = {{60.00, kMs}, {60.00, 2 * kMs}, {59.94, 2 * kMs}, {120, 2 * kMs}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.refresh << " Hz, jitter " << c.jitter / kMs << " ms");
    const Outcome out =
        RunShow(c.refresh, std::floor(c.refresh), retrace, 60 * kSecond, kSecond, c.jitter);
    ASSERT_TRUE(out.locked);
    EXPECT_NEAR(out.refresh_hz, c.refresh, c.refresh * 2e-5);
    EXPECT_NEAR(out.scale, host::ChooseLock(retrace, c.refresh).scale, 2e-5);
  }
}

// Trouble for the window's loop: the host away (descheduled, or stopped), the display
// taking no picture for a while, or the machine held still (a pause) and anchored again.
struct Trouble {
  enum Kind { kNone, kHostAway, kDisplayStall, kHold } kind = kNone;
  int64_t at = 0;      // host moment it begins
  int64_t length = 0;  // how long it lasts
};

struct WindowOutcome {
  // As the display saw it, from the trouble on (for 3 s): frames that reached no refresh,
  // and refreshes that showed no new frame once the first frame after the trouble was shown.
  int64_t never_presented = 0;
  int64_t repeated = 0;
  // The same over the whole run after the first second, as the display saw it and as the
  // window counted (the lock's figures).
  int64_t display_never_presented = 0, display_repeated = 0;
  uint64_t own_never_presented = 0, own_repeated = 0;
};

// The window's loop on virtual clocks, with its frame pacer, the machine's rule for a long
// lag and the display lock, on a display of 60 Hz: a frame reaches the host when the real
// clock says (or when the host is free again), the pacer lets it through or not, a present
// blocks until the first refresh after it. Each refresh shows the newest frame presented
// before it.
WindowOutcome RunWindow(const Trouble& trouble, int64_t length) {
  constexpr int64_t kPresentCost = kMs / 5;
  constexpr int64_t kMaxRealLag = 100 * kMs;  // the machine forgives a longer lag at once
  const double retrace_hz = ShowRetraceHz();
  const double period = 1e9 / 60.0;
  // Each refresh up to 1 ms early or late, by a fixed pseudo-random amount.
  const std::vector<int64_t> jitter = [&] {
    std::mt19937 rng(5);
    std::uniform_int_distribution<int64_t> shake(-kMs, kMs);
    std::vector<int64_t> each(static_cast<size_t>(2 * length / kMs / 16) + 100);
    for (int64_t& j : each) j = shake(rng);
    return each;
  }();
  const auto refresh_at = [&](int64_t j) {
    return std::llround(static_cast<double>(j) * period) + jitter[static_cast<size_t>(j)];
  };
  const auto first_refresh_after = [&](int64_t t) {
    int64_t j = std::max<int64_t>(0, static_cast<int64_t>(static_cast<double>(t) / period) - 1);
    while (refresh_at(j) <= t) ++j;
    if (trouble.kind == Trouble::kDisplayStall) {
      while (refresh_at(j) >= trouble.at && refresh_at(j) < trouble.at + trouble.length) ++j;
    }
    return j;
  };
  const auto host_free = [&](int64_t t) {
    const bool away =
        trouble.kind == Trouble::kHostAway && t >= trouble.at && t < trouble.at + trouble.length;
    return away ? trouble.at + trouble.length : t;
  };

  host::DisplayLock lock;
  lock.SetRetraceRate(retrace_hz);
  lock.SetReportedRefresh(60);
  lock.CountFrom(kSecond);
  host::FramePacer pacer;
  pc::RealClock clock(0);
  const double frame_period = 1e9 / retrace_hz;
  // For each frame: the host moment it reached the window, and the refresh that took it (-1:
  // none).
  std::vector<int64_t> reached, refresh_of;
  int64_t busy_until = 0;
  bool held = false;
  int64_t held_refresh = -1;  // the refresh that showed the frame held at
  int64_t trouble_end = trouble.at + trouble.length;
  for (int64_t k = 0;; ++k) {
    const int64_t virtual_time = std::llround(static_cast<double>(k + 1) * frame_period);
    int64_t due = clock.HostTime(virtual_time);
    if (due > length) break;
    const int64_t now = host_free(std::max(due, busy_until));
    if (now - due > kMaxRealLag) {
      clock.Shift(now - due);
      due = now;
    }
    reached.push_back(now);
    refresh_of.push_back(-1);
    if (!pacer.ShouldPresent(due, now)) {
      if (now >= kSecond) lock.Skipped();
      busy_until = now;
      continue;
    }
    const int64_t j = first_refresh_after(now + kPresentCost);
    const int64_t shown = refresh_at(j);
    refresh_of.back() = j;
    // The wait for the refresh ends when the host is there again.
    const int64_t end = host_free(shown + kMs / 10);
    pacer.Presented(now, end);
    lock.Presented(due, shown);
    clock.SetScale(lock.clock_scale(), virtual_time);
    clock.Shift(lock.TakeShift());
    busy_until = end;
    if (trouble.kind == Trouble::kHold && !held && end >= trouble.at) {
      // Paused at this retrace; the resume anchors the clock again at once.
      held = true;
      held_refresh = j;
      busy_until = end + trouble.length;
      trouble_end = busy_until;
      const int64_t at = lock.Resume(busy_until);
      const auto next = std::llround(static_cast<double>(k + 2) * frame_period);
      clock.Shift(at - clock.HostTime(next));
    }
  }

  WindowOutcome out;
  out.own_never_presented = lock.never_presented();
  out.own_repeated = lock.repeated();
  // What each refresh showed: the newest frame taken by it or before.
  const int64_t last_refresh =
      refresh_of.empty() ? 0 : *std::max_element(refresh_of.begin(), refresh_of.end());
  std::vector<int64_t> frame_at(static_cast<size_t>(last_refresh + 1), -1);
  for (size_t k = 0; k < refresh_of.size(); ++k) {
    if (refresh_of[k] >= 0) frame_at[static_cast<size_t>(refresh_of[k])] = static_cast<int64_t>(k);
  }
  int64_t first_after = -1;  // the refresh of the first frame that reached the host after it
  for (size_t k = 0; k < reached.size(); ++k) {
    const bool seen = refresh_of[k] >= 0;
    if (reached[k] >= kSecond && !seen) ++out.display_never_presented;
    if (trouble.kind == Trouble::kNone || reached[k] < trouble.at) continue;
    if (reached[k] < trouble_end + 3 * kSecond && !seen) ++out.never_presented;
    if (first_after < 0 && seen && reached[k] >= trouble_end) first_after = refresh_of[k];
  }
  int64_t first_shown = -1;
  for (int64_t j = 0; j <= last_refresh; ++j) {
    if (frame_at[static_cast<size_t>(j)] >= 0) {
      if (first_shown < 0) first_shown = j;
      continue;
    }
    if (first_shown < 0) continue;
    // A hold's refreshes show the held frame on purpose.
    const bool holding = held_refresh >= 0 && j > held_refresh && j < first_after;
    if (refresh_at(j) >= kSecond && !holding) ++out.display_repeated;
    if (first_after >= 0 && j > first_after && refresh_at(j) < trouble_end + 3 * kSecond) {
      ++out.repeated;
    }
  }
  return out;
}

// A stall of the host or of the display, at any moment of a refresh, costs at most two
// frames never presented and two refreshes repeated once the display takes frames again; a
// pause costs none. The window's own figures are what the display showed.
TEST(DisplayLock, AStallCostsAtMostTwoFramesAndAPauseNone) {
  struct Case {
    Trouble::Kind kind;
    int64_t length;
    int64_t most_lost, most_repeated;
  };
  const Case cases[] = {
      {Trouble::kNone, 0, 0, 0},
      {Trouble::kHostAway, 10 * kMs, 2, 2},
      {Trouble::kHostAway, 40 * kMs, 2, 2},
      {Trouble::kHostAway, 80 * kMs, 2, 2},
      {Trouble::kHostAway, 300 * kMs, 2, 2},
      {Trouble::kDisplayStall, 10 * kMs, 2, 2},
      {Trouble::kDisplayStall, 40 * kMs, 2, 2},
      {Trouble::kDisplayStall, 80 * kMs, 2, 2},
      {Trouble::kHold, 1500 * kMs, 0, 0},
  };
  for (const Case& c : cases) {
    // At 24 moments spread over a refresh, so that it begins in every part of the cycle.
    for (int phase = 0; phase < 24; ++phase) {
      SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", " << c.length / kMs
                                      << " ms, at phase " << phase << "/24");
      const Trouble trouble{c.kind, 5 * kSecond + phase * kMs * 1000 / (60 * 24), c.length};
      const WindowOutcome out = RunWindow(trouble, 10 * kSecond);
      EXPECT_LE(out.never_presented, c.most_lost);
      EXPECT_LE(out.repeated, c.most_repeated);
      EXPECT_EQ(out.own_never_presented, static_cast<uint64_t>(out.display_never_presented));
      EXPECT_EQ(out.own_repeated, static_cast<uint64_t>(out.display_repeated));
    }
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
