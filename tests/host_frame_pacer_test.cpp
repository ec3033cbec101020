// Which frames the window presents when the machine's frames come on time, late, or in a burst.
#include <gtest/gtest.h>

#ifdef VECBALLS_HAVE_WINDOW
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

TEST(FramePacer, AForgivenLagBecomesTheNewNorm) {
  // The machine moved its clock on by 300 ms: every later frame looks that late at first.
  host::FramePacer pacer;
  int late = 0;
  for (int i = 0; i < 200; ++i) {
    pc::Time t = i * kFrame;
    pc::Time delay = i < 10 ? 5 * kMs : 305 * kMs;
    bool l = pacer.Late(t, t + delay);
    late += l;
    if (i >= 60) {
      EXPECT_FALSE(l) << "frame " << i;
    }
  }
  EXPECT_GT(late, 0);
}

}  // namespace
#else
TEST(FramePacer, NotBuilt) {
  GTEST_SKIP() << "the window front end is not in this build";
}
#endif
