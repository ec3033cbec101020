// Which frames the window presents when the machine's frames come on time, late, or in a burst.
// Each frame's moment is the one the real clock set for its retrace, on the host's clock.
#include <gtest/gtest.h>

#ifdef VECBALLS_HAVE_WINDOW
#include <algorithm>
#include <cmath>
#include <vector>

#include "host/window/frame_pacer.h"

namespace {

constexpr pc::Time kFrame = 16'750'000;  // about 59.7 Hz
constexpr pc::Time kMs = 1'000'000;

TEST(FramePacer, PresentsOnTimeFramesAndSkipsTheBacklogOfABurst) {
  struct Case {
    const char* what;
    std::vector<pc::Time> host_delay;  // host clock minus frame time, per frame
    std::vector<bool> late;
  };
  const Case cases[] = {
      {"steady, with jitter",
       {5 * kMs, 7 * kMs, 5 * kMs, 20 * kMs, 6 * kMs},
       {false, false, false, false, false}},
      {"one slow present", {5 * kMs, 5 * kMs, 40 * kMs, 5 * kMs}, {false, false, true, false}},
      // A stall, then frames replayed at once: the older ones are late, the newest on time.
      {"burst after a stall",
       {5 * kMs, 5 * kMs, 105 * kMs, 88 * kMs, 72 * kMs, 55 * kMs, 38 * kMs, 22 * kMs, 5 * kMs},
       {false, false, true, true, true, true, true, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host::FramePacer pacer;
    for (size_t i = 0; i < c.host_delay.size(); ++i) {
      pc::Time frame_time = static_cast<pc::Time>(i) * kFrame;
      EXPECT_EQ(pacer.Late(frame_time, frame_time + c.host_delay[i]), c.late[i]) << "frame " << i;
    }
  }
}

// Presents each frame the pacer lets through, each taking `present` of host time; returns
// which were presented. host_at[i] is when frame i reaches the host.
std::vector<bool> Presents(const std::vector<pc::Time>& host_at, pc::Time present = kMs) {
  host::FramePacer pacer;
  std::vector<bool> shown;
  for (size_t i = 0; i < host_at.size(); ++i) {
    bool p = pacer.ShouldPresent(static_cast<pc::Time>(i) * kFrame, host_at[i]);
    if (p) pacer.Presented(host_at[i], host_at[i] + present);
    shown.push_back(p);
  }
  return shown;
}

TEST(FramePacer, AMachineSteadilyBehindStillHasEveryFramePresented) {
  // Each frame reaches the host 3 ms later than the last would have: all are late against
  // the best offset seen, but none has a newer one behind it, so each is shown.
  std::vector<pc::Time> host_at;
  for (int i = 0; i < 120; ++i) host_at.push_back(i * (kFrame + 3 * kMs));
  std::vector<bool> shown = Presents(host_at);
  for (size_t i = 0; i < shown.size(); ++i) EXPECT_TRUE(shown[i]) << "frame " << i;
}

TEST(FramePacer, ABurstPresentsAtMostOneFrameForEachQuietStretch) {
  // 20 frames on time, a stall of 200 ms, then the 12 frames it held back within 1 ms.
  std::vector<pc::Time> host_at;
  for (int i = 0; i < 20; ++i) host_at.push_back(i * kFrame);
  pc::Time resume = 19 * kFrame + 200 * kMs;
  for (int i = 0; i < 12; ++i) host_at.push_back(resume + i * kMs / 12);
  for (int i = 32; i < 40; ++i) host_at.push_back(i * kFrame + 5 * kMs);
  std::vector<bool> shown = Presents(host_at);
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(shown[i]) << "frame " << i;
  // The first of the burst comes after a stretch with nothing presented; the backlog
  // behind it is skipped; the last two are within 25 ms of their moment again.
  EXPECT_TRUE(shown[20]);
  for (int i = 21; i < 30; ++i) EXPECT_FALSE(shown[i]) << "frame " << i;
  EXPECT_TRUE(shown[30]);
  EXPECT_TRUE(shown[31]);
  for (int i = 32; i < 40; ++i) EXPECT_TRUE(shown[i]) << "frame " << i;
}

TEST(FramePacer, PresentsThatKeepBlockingStopTheWaitForTheRefresh) {
  struct Case {
    const char* what;
    std::vector<pc::Time> took;
    bool too_slow;
  };
  const Case cases[] = {
      {"a 60 Hz display", {16 * kMs, 16 * kMs, 17 * kMs, 16 * kMs}, false},
      {"two slow ones, then quick", {45 * kMs, 45 * kMs, 5 * kMs, 45 * kMs, 45 * kMs}, false},
      {"three slow in a row", {5 * kMs, 45 * kMs, 45 * kMs, 45 * kMs}, true},
      {"one stuck", {5 * kMs, 250 * kMs, 5 * kMs}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host::FramePacer pacer;
    pc::Time t = 0;
    for (pc::Time took : c.took) {
      pacer.Presented(t, t + took);
      t += took + kMs;
    }
    EXPECT_EQ(pacer.refresh_wait_too_slow(), c.too_slow);
  }
}

// A minute of frames at 59.71 Hz, unlocked, on a 60 Hz display whose present blocks until
// the refresh after it: the refresh's phase drifts through every moment of the frame, and a
// frame held back by the wait of the one before is not late; only one the host kept busy
// for longer than `most` after it could go is.
TEST(FramePacer, AFrameIsLateOnlyWhenTheHostHeldItBack) {
  constexpr double kRefresh = 1e9 / 60;
  constexpr pc::Time kMost = 6 * kMs;               // 0.4 of a refresh
  const std::vector<int> busy = {100, 1234, 2500};  // frames the host keeps 10 ms longer
  host::FramePacer pacer;
  pc::Time end = 0;
  std::vector<int> late;
  for (int i = 0; i < 3580; ++i) {
    const pc::Time due = i * kFrame;
    const pc::Time start = std::max(due, end);
    pc::Time handed_over = start + kMs / 5;
    if (std::find(busy.begin(), busy.end(), i) != busy.end()) handed_over += 10 * kMs;
    if (pacer.HandedOverLate(due, handed_over, kMost)) late.push_back(i);
    end = static_cast<pc::Time>(std::ceil(static_cast<double>(handed_over) / kRefresh) * kRefresh);
    pacer.Presented(start, end);
  }
  EXPECT_EQ(late, busy);
}

}  // namespace
#else
TEST(FramePacer, NotBuilt) {
  GTEST_SKIP() << "the window front end is not in this build";
}
#endif
