#include "host/web/web_pacing.h"

#include "host/web/web_host.h"
#include "pc/vga.h"

namespace host::web {

void PagePacing::FrameShown() {
  frame_since_wake_ = true;
  const double scale = ClockScale();
  if (scale == scale_) return;
  machine_.real_clock().SetScale(scale > 0 ? scale : 1.0, machine_.Now());
  scale_ = scale;
}

bool PagePacing::ShouldYield() const {
  if (scale_ <= 0 || frame_since_wake_) return true;
  // A stretch without pictures (a mode change, a blank screen) still gives the page its turn.
  return machine_.Now() - woke_at_ > 2 * machine_.vga().FramePeriod();
}

void PagePacing::Woke() {
  frame_since_wake_ = false;
  woke_at_ = machine_.Now();
}

}  // namespace host::web
