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
  return offset - on_time > kLate;
}

}  // namespace host
