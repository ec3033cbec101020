#include "host/web/web_pacing.h"

#include <chrono>

#include "host/web/web_host.h"
#include "pc/vga.h"

namespace host::web {

namespace {
int64_t HostNow() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

void PagePacing::FrameShown() {
  frame_since_wake_ = true;
  const double scale = ClockScale();
  if (scale != scale_) {
    machine_.real_clock().SetScale(scale > 0 ? scale : 1.0, machine_.Now());
    scale_ = scale;
  }
  // The machine's clock and the host's are the real clock's: a program that ran through
  // frames at once (computing with nothing new to show) is ahead of its time, and the lock
  // lets the host catch up before the next frame.
  const int64_t host = HostNow();
  FrameDue(static_cast<double>(machine_.real_clock().HostTime(machine_.Now()) - host) / 1e6);
}

bool PagePacing::ShouldYield() const {
  if (scale_ <= 0 || frame_since_wake_) return true;
  // A stretch without pictures (a mode change, a blank screen) still gives the page its turn.
  return machine_.Now() - woke_at_ > 2 * machine_.vga().FramePeriod();
}

void PagePacing::Resume() {
  pc::RealClock& clock = machine_.real_clock();
  clock.Shift(HostNow() - clock.HostTime(machine_.Now()));
}

void PagePacing::Woke() {
  frame_since_wake_ = false;
  woke_at_ = machine_.Now();
}

}  // namespace host::web
