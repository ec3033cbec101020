// Which frames to present. A present may wait for the display's refresh; when frames come in
// a burst (the machine catching up with the host's clock) presenting each would keep it
// behind for good, so a frame well behind the others is skipped, unless nothing was
// presented for about a frame period: then the newest frame is shown whatever its lateness,
// so the window never goes stale. Presents that keep blocking long tell the window to stop
// waiting for the display's refresh.
#pragma once
#include <array>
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
  // Measured from the end of the last present, so that its own length does not count: a
  // little under the show's 16.75 ms and mode 13h's 14.3 ms frames.
  static constexpr pc::Time kMaxGap = pc::Milliseconds(12);
  // A present this long waited for more than two refreshes of a 60 Hz display; a few in a
  // row, or one very long one, mean the display's refresh is not worth waiting for.
  static constexpr pc::Time kSlowPresent = pc::Milliseconds(40);
  static constexpr int kSlowPresentsInARow = 3;
  static constexpr pc::Time kStuckPresent = pc::Milliseconds(200);

  // `frame_time` on the machine's clock; `host_now` on the host's steady clock (HostNow).
  bool ShouldPresent(pc::Time frame_time, pc::Time host_now);
  // A present ran from `started` to `ended` on the host's clock.
  void Presented(pc::Time started, pc::Time ended);
  // Whether the recent presents blocked long enough to stop waiting for the refresh.
  bool refresh_wait_too_slow() const { return too_slow_; }

  // Whether this frame is well behind the recent ones (the backlog of a burst).
  bool Late(pc::Time frame_time, pc::Time host_now);

  uint64_t frames() const { return frames_; }
  uint64_t skipped() const { return skipped_; }
  uint64_t late_presented() const { return late_presented_; }

 private:
  // How far the host's clock was ahead of the machine's at the recent frames: the smallest
  // of them stands for a frame shown on time. The window lets a new offset (the machine
  // forgiving a long lag) become the norm.
  static constexpr size_t kWindow = 32;
  std::array<pc::Time, kWindow> offsets_{};
  size_t count_ = 0;
  bool presented_any_ = false;
  pc::Time last_present_end_ = 0;
  int slow_in_a_row_ = 0;
  bool too_slow_ = false;
  uint64_t frames_ = 0;
  uint64_t skipped_ = 0;
  uint64_t late_presented_ = 0;
};

}  // namespace host
