// Which frames to present. A present may wait for the display's refresh; when frames come in
// a burst (the machine catching up with the host's clock) presenting each would keep it
// behind for good, so a frame well behind the moment the real clock set for it is skipped,
// unless nothing was handed to the display for about a frame period: then it is shown
// whatever its lateness, so the window never goes stale. The moment is the real clock's, so
// a clock that moved (the machine forgiving a long lag, the display lock taking a refresh
// back after a stall, a resume) makes no frame late. Presents that keep blocking long tell
// the window to stop waiting for the display's refresh.
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>

#include "pc/clock.h"

namespace host {

inline pc::Time HostNow() {
  auto now = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
}

class FramePacer {
 public:
  static constexpr pc::Time kLate = pc::Milliseconds(25);
  // Measured from the start of the last present, where the display was handed its picture
  // (a wait for the refresh after it does not count): a little under the show's 16.75 ms
  // and mode 13h's 14.3 ms frames.
  static constexpr pc::Time kMaxGap = pc::Milliseconds(12);
  // A present this long waited for more than two refreshes of a 60 Hz display; a few in a
  // row, or one very long one, mean the display's refresh is not worth waiting for.
  static constexpr pc::Time kSlowPresent = pc::Milliseconds(40);
  static constexpr int kSlowPresentsInARow = 3;
  static constexpr pc::Time kStuckPresent = pc::Milliseconds(200);

  // `due`: the host's moment the real clock set for the frame's retrace; `host_now` on the
  // same steady clock (HostNow).
  bool ShouldPresent(pc::Time due, pc::Time host_now);
  // A present ran from `started` to `ended` on the host's clock.
  void Presented(pc::Time started, pc::Time ended);
  // Whether a picture handed to the display at `handed_over` came more than `most` after it
  // could first go, because the host was busy: its retrace's moment `due`, or the end of the
  // present before it if that was later (a present that blocks until a refresh holds the
  // next frame back: that is the display's pace, not the host's).
  bool HandedOverLate(pc::Time due, pc::Time handed_over, pc::Time most) const {
    const pc::Time ready = presented_any_ && last_present_end_ > due ? last_present_end_ : due;
    return handed_over - ready > most;
  }
  // Whether the recent presents blocked long enough to stop waiting for the refresh.
  bool refresh_wait_too_slow() const { return too_slow_; }

  // Whether this frame is well behind its moment (the backlog of a burst).
  static bool Late(pc::Time due, pc::Time host_now) { return host_now - due > kLate; }

  uint64_t frames() const { return frames_; }
  uint64_t skipped() const { return skipped_; }
  uint64_t late_presented() const { return late_presented_; }

 private:
  bool presented_any_ = false;
  pc::Time last_present_start_ = 0;
  pc::Time last_present_end_ = 0;
  int slow_in_a_row_ = 0;
  bool too_slow_ = false;
  uint64_t frames_ = 0;
  uint64_t skipped_ = 0;
  uint64_t late_presented_ = 0;
};

}  // namespace host
