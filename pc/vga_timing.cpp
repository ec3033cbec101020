// Display timing from the CRT controller, the sequencer's dot width and the dot clock: where
// the beam is, when the vertical retrace runs, and the event at the start of each retrace.
#include <algorithm>

#include "pc/machine.h"
#include "pc/vga.h"

namespace pc {

namespace {
constexpr int kClock25 = 25175000;
constexpr int kClock28 = 28322000;
constexpr int64_t kNsPerSecond = 1000000000;

// The time that `dot` dots take at `hz`, rounded up.
Time DotsToNs(int64_t dot, int64_t hz) {
  return dot / hz * kNsPerSecond + (dot % hz * kNsPerSecond + hz - 1) / hz;
}
}  // namespace

int Vga::DotClockHz() const {
  return ((misc_ >> 2) & 3) == 1 ? kClock28 : kClock25;
}

Vga::Timing Vga::ComputeTiming() const {
  Timing t;
  t.dot_hz = DotClockHz();
  if (seq_[1] & 0x08) t.dot_hz /= 2;  // dot clock divided by two
  int char_dots = (seq_[1] & 0x01) ? 8 : 9;
  t.line_dots = (crtc_[0x00] + 5) * char_dots;
  int total = crtc_[0x06] | (crtc_[0x07] & 0x01) << 8 | (crtc_[0x07] & 0x20) << 4;
  t.lines = total + 2;
  t.retrace_start = crtc_[0x10] | (crtc_[0x07] & 0x04) << 6 | (crtc_[0x07] & 0x80) << 2;
  // The retrace runs until the first line whose low four bits equal the retrace end.
  int length = ((crtc_[0x11] & 0x0F) - (t.retrace_start & 0x0F)) & 0x0F;
  if (length == 0) length = 16;
  t.retrace_lines = t.retrace_start < t.lines ? std::min(length, t.lines - 1) : 0;
  return t;
}

int64_t Vga::FrameDots() const {
  return static_cast<int64_t>(timing_.line_dots) * timing_.lines;
}

// Dots since the anchor, rounded down; split so that nothing overflows in long runs.
int64_t Vga::DotsAt(Time t) const {
  int64_t ns = t - anchor_;
  int64_t hz = timing_.dot_hz;
  return ns / kNsPerSecond * hz + ns % kNsPerSecond * hz / kNsPerSecond;
}

// The first moment at which DotsAt reaches the dot.
Time Vga::TimeOfDot(int64_t dot) const {
  return anchor_ + DotsToNs(dot, timing_.dot_hz);
}

Time Vga::FramePeriod() const {
  return FrameDots() * kNsPerSecond / timing_.dot_hz;
}

Time Vga::RetraceDuration() const {
  return static_cast<int64_t>(timing_.retrace_lines) * timing_.line_dots * kNsPerSecond /
         timing_.dot_hz;
}

bool Vga::RetraceActive(Time now) const {
  if (now >= retrace_began_ && now < retrace_at_) return now < retrace_over_;
  if (timing_.retrace_lines == 0) return false;
  int64_t frame = FrameDots();
  int64_t pos = DotsAt(now) % frame;
  int64_t start = static_cast<int64_t>(timing_.retrace_start) * timing_.line_dots;
  int64_t end = start + static_cast<int64_t>(timing_.retrace_lines) * timing_.line_dots;
  return (pos >= start && pos < end) || (end > frame && pos < end - frame);
}

Time Vga::NextRetraceStart(Time now) const {
  if (timing_.retrace_lines == 0) return kNever;
  return TimeOfDot(NextRetraceStartDot(now));
}

int64_t Vga::NextRetraceStartDot(Time now) const {
  int64_t frame = FrameDots();
  int64_t dots = DotsAt(now);
  int64_t start =
      dots / frame * frame + static_cast<int64_t>(timing_.retrace_start) * timing_.line_dots;
  return dots < start ? start : start + frame;
}

Time Vga::NextRetraceChange(Time now) const {
  if (now >= retrace_began_ && now < retrace_at_)
    return now < retrace_over_ ? retrace_over_ : retrace_at_;
  if (timing_.retrace_lines == 0) return kNever;
  if (!RetraceActive(now)) return NextRetraceStart(now);
  int64_t frame = FrameDots();
  int64_t dots = DotsAt(now);
  int64_t start =
      dots / frame * frame + static_cast<int64_t>(timing_.retrace_start) * timing_.line_dots;
  int64_t end = start + static_cast<int64_t>(timing_.retrace_lines) * timing_.line_dots;
  // A retrace that runs past the end of the frame started in the previous one.
  if (dots < start) end -= frame;
  return TimeOfDot(end);
}

void Vga::Retime(Time now) {
  Timing next = ComputeTiming();
  if (next == timing_) return;
  // Keep the beam on the line and dot it has reached; a line beyond the new total starts
  // a new frame, as the counters would once they run past it.
  int64_t pos = DotsAt(now) % FrameDots();
  int64_t line = pos / timing_.line_dots;
  int64_t dot = pos % timing_.line_dots;
  if (dot >= next.line_dots) {
    dot = 0;
    ++line;
  }
  if (line >= next.lines) line = dot = 0;
  timing_ = next;
  anchor_ = now - DotsToNs(line * timing_.line_dots + dot, timing_.dot_hz);
  ScheduleRetrace(now);
}

void Vga::ScheduleRetrace(Time now) {
  retrace_asleep_ = false;
  machine_.Disarm(retrace_event_);
  retrace_began_ = kNever;
  if (timing_.retrace_lines == 0) return;
  retrace_dot_ = NextRetraceStartDot(now);
  retrace_at_ = TimeOfDot(retrace_dot_);
  const int64_t hz = timing_.dot_hz;
  retrace_excess_ = (hz - retrace_dot_ % hz * kNsPerSecond % hz) % hz;
  frame_ns_ = FrameDots() * kNsPerSecond / hz;
  frame_rem_ = FrameDots() * kNsPerSecond % hz;
  machine_.Arm(retrace_event_, retrace_at_);
}

void Vga::OnRetraceStart() {
  const Time at = retrace_at_;
  retrace_began_ = at;
  retrace_over_ =
      TimeOfDot(retrace_dot_ + static_cast<int64_t>(timing_.retrace_lines) * timing_.line_dots);
  // Re-armed from the dot it was due at, so that nothing drifts: the next moment rounded up
  // as TimeOfDot rounds it.
  retrace_dot_ += FrameDots();
  retrace_at_ += frame_ns_;
  const int64_t over = frame_rem_ - retrace_excess_;
  if (over > 0) {
    ++retrace_at_;
    retrace_excess_ = timing_.dot_hz - over;
  } else {
    retrace_excess_ = -over;
  }
  machine_.Arm(retrace_event_, retrace_at_);

  // The CRTC takes a new start address only here.
  latched_start_ = StartAddress();
  if (GraphicsMode()) {
    ++counts_.retraces;
    if (flips_since_retrace_ == 0) ++counts_.without_new_frame;
    if (flips_since_retrace_ > 1) ++counts_.with_several_flips;
  }
  flips_since_retrace_ = 0;
  dac_writes_last_ = dac_writes_;
  dac_writes_ = {};
  if (!GraphicsMode() && dac_writes_last_.entries == 0) {
    // In a text mode, with nothing written since, the retraces to come would change nothing
    // until the program writes a register or the DAC: the event waits for that.
    machine_.Disarm(retrace_event_);
    retrace_asleep_ = true;
    return;
  }
  const HostHooks& hooks = machine_.hooks;
  if ((hooks.frame_shown || hooks.frame_due) && GraphicsMode() && ShowsPicture()) {
    const uint64_t number = ++frames_composed_;
    // A frame passed by leaves the rows as the last one composed: the next looks up again
    // what differs from that one.
    if (hooks.frame_due && !hooks.frame_due(at, number)) return;
    if (!hooks.frame_shown) return;
    if (!shown_) shown_ = std::make_unique<Shown>();
    Compose(shown_->frame, &shown_->rows);
    shown_->frame.time = at;
    shown_->frame.number = number;
    hooks.frame_shown(shown_->frame);
  }
}

}  // namespace pc
