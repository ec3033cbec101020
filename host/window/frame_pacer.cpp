/*
 * Drops late frames unless the display has gone too long without a present, and watches how long
 * presents block.
 */
#include "host/window/frame_pacer.h"

namespace host {

bool FramePacer::ShouldPresent(pc::Time due, pc::Time host_now) {
  ++frames_;
  if (!Late(due, host_now)) return true;
  if (!presented_any_ || host_now - last_present_start_ >= kMaxGap) {
    ++late_presented_;
    return true;
  }
  ++skipped_;
  return false;
}

void FramePacer::Presented(pc::Time started, pc::Time ended) {
  presented_any_ = true;
  last_present_start_ = started;
  last_present_end_ = ended;
  pc::Time took = ended - started;
  slow_in_a_row_ = took > kSlowPresent ? slow_in_a_row_ + 1 : 0;
  // Three presents of 41 ms running, or one of 201, set this for good.
  if (slow_in_a_row_ >= kSlowPresentsInARow || took > kStuckPresent) too_slow_ = true;
}

}  // namespace host
