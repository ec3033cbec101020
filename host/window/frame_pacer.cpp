/*
 * Judges each frame's lateness against the recent ones, and lets the length of past presents
 * decide when a late frame is shown anyway.
 */
#include "host/window/frame_pacer.h"

#include <algorithm>

namespace host {

bool FramePacer::Late(pc::Time frame_time, pc::Time host_now) {
  pc::Time offset = host_now - frame_time;
  offsets_[count_ % kWindow] = offset;
  ++count_;
  size_t n = std::min(count_, kWindow);
  pc::Time on_time =
      *std::min_element(offsets_.begin(), offsets_.begin() + static_cast<std::ptrdiff_t>(n));
  // If the smallest recent offset is 100 ms, a frame at 130 ms is 30 over it and late; one at 120
  // is not.
  return offset - on_time > kLate;
}

bool FramePacer::ShouldPresent(pc::Time frame_time, pc::Time host_now) {
  ++frames_;
  bool late = Late(frame_time, host_now);
  if (!late) return true;
  if (!presented_any_ || host_now - last_present_end_ >= kMaxGap) {
    ++late_presented_;
    return true;
  }
  ++skipped_;
  return false;
}

void FramePacer::Presented(pc::Time started, pc::Time ended) {
  presented_any_ = true;
  last_present_end_ = ended;
  pc::Time took = ended - started;
  slow_in_a_row_ = took > kSlowPresent ? slow_in_a_row_ + 1 : 0;
  // Never cleared again: later quick presents do not undo it.
  if (slow_in_a_row_ >= kSlowPresentsInARow || took > kStuckPresent) too_slow_ = true;
}

}  // namespace host
