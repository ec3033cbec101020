// Which frames to present. A present may wait for the display's refresh; when frames come in
// a burst (the machine catching up with the host's clock) presenting each would keep it
// behind for good, so frames well behind the others are only kept, not presented.
#pragma once
#include <array>
#include <chrono>
#include <cstddef>

#include "pc/clock.h"

namespace host {

class FramePacer {
 public:
  static constexpr pc::Time kLate = pc::Milliseconds(25);

  // `frame_time` on the machine's clock; `host_now` on the host's steady clock.
  bool Late(pc::Time frame_time, pc::Time host_now);
  bool Late(pc::Time frame_time) {
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    return Late(frame_time, std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
  }

 private:
  // How far the host's clock was ahead of the machine's at the recent frames: the smallest
  // of them stands for a frame shown on time. The window lets a new offset (the machine
  // forgiving a long lag) become the norm.
  static constexpr size_t kWindow = 32;
  std::array<pc::Time, kWindow> offsets_{};
  size_t count_ = 0;
};

}  // namespace host
