/*
 * Presents the machine's frames at the display's pace and steers the real clock by the moments
 * they were taken. A visible frame passes the pacer, which may drop it, and goes to the window;
 * the refresh that took it, real or simulated, feeds the lock, whose scale and shift are then
 * applied to the clock, and the scale to the sound. After a hold, the clock is anchored again so
 * that the machine does not catch up in a burst. Two optional strings choose whether to lock and
 * whether to simulate a display.
 */
#include "host/window/display_pacing.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace host {

namespace {
constexpr int64_t kSecond = 1'000'000'000;
// A locked present that starts this far into the refresh after its retrace may miss it:
// the host was busy, not the pacing wrong.
constexpr double kLateShare = DisplayLock::kTargetPhase - 0.1;

// The whole text must be the number. Empty text is refused first: strtod would stop at its start,
// which is also its end, and "60," would pass with a jitter of 0. NaN is refused because it would
// slip through the caller's range tests, where its comparisons are false.
bool ParseNumber(const std::string& text, double* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  *value = std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size() && std::isfinite(*value);
}

// Keeps no state, so a refresh number gives the same jitter however often it is asked for.
uint64_t Mix(uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ULL;
  return x ^ (x >> 33);
}
}  // namespace

// Null and empty both keep the default. Use the settings only after true: a bad refresh returns
// false with the lock choice already stored.
bool ParsePacingSettings(const char* lock, const char* refresh, PacingSettings* settings,
                         std::string* error) {
  *settings = {};
  if (lock && *lock) {
    const std::string text = lock;
    if (text != "0" && text != "1") {
      *error = "VECBALLS_LOCK wants 0 or 1, not \"" + text + "\"";
      return false;
    }
    settings->lock = text == "1";
  }
  if (refresh && *refresh) {
    const std::string text = refresh;
    const size_t comma = text.find(',');
    double hz = 0, jitter = 0;
    const bool good = ParseNumber(text.substr(0, comma), &hz) &&
                      (comma == std::string::npos || ParseNumber(text.substr(comma + 1), &jitter));
    // 250 / hz is a quarter of a refresh in ms, 4.17 at 60 Hz. With less jitter than that,
    // neighbouring refreshes stay over half a period apart and in order, as the search in
    // NextAfter needs.
    if (!good || hz < 20 || hz > 500 || jitter < 0 || jitter >= 250 / hz) {
      *error =
          "VECBALLS_REFRESH_HZ wants a refresh from 20 to 500 Hz and optionally, after a "
          "comma, a jitter in ms under a quarter of a refresh (60 or 60,1), not \"" +
          text + "\"";
      return false;
    }
    settings->refresh_hz = hz;
    settings->jitter_ms = jitter;
  }
  return true;
}

SimulatedRefresh::SimulatedRefresh(double hz, double jitter_ms, int64_t epoch)
    : period_(1e9 / hz), jitter_(std::llround(jitter_ms * 1e6)), epoch_(epoch) {}

int64_t SimulatedRefresh::At(int64_t k) const {
  int64_t at = epoch_ + std::llround(static_cast<double>(k) * period_);
  if (jitter_ > 0) {
    // The remainder runs from 0 to 2J, so the move runs from -J to +J. Refresh 0 mixes to 0 and
    // comes exactly J early.
    at += static_cast<int64_t>(Mix(static_cast<uint64_t>(k)) %
                               static_cast<uint64_t>(2 * jitter_ + 1)) -
          jitter_;
  }
  return at;
}

int64_t SimulatedRefresh::NextAfter(int64_t t) const {
  // Starts one refresh early because jitter can push the last grid point past `t`. At 60 Hz with 1
  // ms of jitter and t at 100.5 ms, the floor gives 6 (100 ms, moved to between 99 and 101), so
  // the search starts from 5.
  int64_t k = static_cast<int64_t>(std::floor(static_cast<double>(t - epoch_) / period_)) - 1;
  while (At(k) <= t) ++k;
  return At(k);
}

DisplayPacing::DisplayPacing(const PacingSettings& settings, pc::Machine& machine, Window& window,
                             AudioOut* audio)
    : settings_(settings), machine_(machine), window_(window), audio_(audio) {
  if (settings_.refresh_hz > 0) {
    // On a grid of the host's steady clock from its zero, so that a watcher outside the
    // program can tell which refresh took each picture.
    simulated_ = std::make_unique<SimulatedRefresh>(settings_.refresh_hz, settings_.jitter_ms, 0);
  }
}

int64_t DisplayPacing::WaitForRefresh() {
  const int64_t at = simulated_->NextAfter(HostNow());
  std::this_thread::sleep_until(
      std::chrono::steady_clock::time_point(std::chrono::nanoseconds(at)));
  // The planned moment, not the moment of waking, so that a late wake-up does not reach the lock
  // as a phase error.
  return at;
}

void DisplayPacing::OnFrame(const pc::Frame& frame) {
  const int64_t start = HostNow();
  // Stored before any return: Resume counts from this frame even if it was hidden or skipped.
  last_frame_time_ = frame.time;
  const bool after_resume = after_resume_left_ > 0;
  if (after_resume) --after_resume_left_;
  if (!window_.is_visible()) {
    window_.Show(frame, false);
    if (after_resume) ++unseen_after_resume_;
    return;
  }
  // Taken before Follow can move the clock, so the phase is measured against the moment this frame
  // was really due.
  const int64_t retrace = machine_.real_clock().HostTime(frame.time);
  if (!pacer_.ShouldPresent(retrace, start)) {
    window_.Show(frame, false);
    // Well behind the others: the host was busy.
    if (counting_ && start >= count_from_) {
      lock_.Skipped();
      ++late_;
    }
    if (after_resume) {
      ++unseen_after_resume_;
      ++late_after_resume_;
    }
    return;
  }
  if (window_.TakeDisplayChanged()) {
    // As the system reports it: whole hertz. The presents measure it closer.
    const int hz = simulated_ ? static_cast<int>(settings_.refresh_hz) : window_.DisplayRefreshHz();
    if (hz != reported_hz_) lock_.SetReportedRefresh(hz);
    reported_hz_ = hz;
  }
  lock_.SetRetraceRate(1e9 / static_cast<double>(machine_.vga().FramePeriod()));
  const bool presented = window_.Show(frame, true);
  // Where the display is simulated, the picture was handed over when the present returned;
  // a real one may block in the present until its refresh.
  const int64_t handed_over = simulated_ ? HostNow() : start;
  const int64_t shown = simulated_ ? WaitForRefresh() : HostNow();
  // Must come before pacer_.Presented, which overwrites the end of the previous present that this
  // test reads. The limit is 0.4 of a refresh, 6.67 ms at 60 Hz.
  const bool late =
      lock_.locked() && pacer_.HandedOverLate(retrace, handed_over,
                                              std::llround(kLateShare * 1e9 / lock_.refresh_hz()));
  pacer_.Presented(start, HostNow());
  // Waiting for a refresh that keeps the machine behind is worse than a torn picture.
  if (pacer_.refresh_wait_too_slow() && window_.waits_for_refresh()) {
    window_.StopWaitingForRefresh();
    gave_up_refresh_ = true;
  }
  // The figures start one second after the first present, leaving the clock time to settle.
  if (!counting_) {
    counting_ = true;
    count_from_ = shown + kSecond;
    lock_.CountFrom(count_from_);
  }
  if (!presented) {
    if (shown >= count_from_) ++unchanged_;
    if (after_resume) ++unchanged_after_resume_;
  }
  if (!simulated_ && !window_.waits_for_refresh()) return;  // no refresh to lock to
  // A real display that was handed nothing gives no refresh moment to measure. The simulated one
  // was waited for all the same, so its moment still counts.
  if (!presented && !simulated_) {
    lock_.Unseen();
    return;
  }
  if (late) {
    if (shown >= count_from_) ++late_;
    if (after_resume) ++late_after_resume_;
  }
  lock_.Presented(retrace, shown);
  Follow();
}

void DisplayPacing::ReAnchor(pc::Time next_retrace) {
  const int64_t now = HostNow();
  // Called even with the lock switched off, so that the refreshes of the hold are not counted;
  // only the moment it returns is then replaced.
  int64_t at = lock_.Resume(now);
  if (!settings_.lock) at = now;
  pc::RealClock& clock = machine_.real_clock();
  // If the next retrace was due at 1000 ms and should now come at 4005, the clock moves 3005 ms
  // later.
  clock.Shift(at - clock.HostTime(next_retrace));
  ++resumes_;
  after_resume_left_ = kAfterResume;
}

void DisplayPacing::Resume() {
  ReAnchor(last_frame_time_ + machine_.vga().FramePeriod());
}

void DisplayPacing::Follow() {
  const double scale = settings_.lock && lock_.locked() ? lock_.clock_scale() : 1.0;
  pc::RealClock& clock = machine_.real_clock();
  if (scale != clock.scale()) clock.SetScale(scale, machine_.Now());
  // Taken even with the lock switched off, so that no old shift stays pending.
  const int64_t shift = lock_.TakeShift();
  if (settings_.lock) clock.Shift(shift);
  if (audio_) audio_->SetClockScale(scale);
}

// The lock goes on choosing a multiple when the setting is off, which is how the "would lock" line
// knows its figure.
void DisplayPacing::PrintStats(std::FILE* out, const char* program) const {
  const bool can_wait = simulated_ || window_.waits_for_refresh();
  std::fprintf(out, "%s: display %.3f Hz (%s), retraces %.3f Hz; ", program,
               can_wait ? lock_.refresh_hz() : 0.0,
               simulated_ ? "simulated"
               : can_wait ? "measured"
                          : "presents do not wait for it",
               lock_.retrace_hz());
  if (!can_wait) {
    std::fprintf(out, "not locked: no refresh to wait for\n");
  } else if (!lock_.locked()) {
    std::fprintf(out, "not locked: the refresh is not near the retrace rate or a multiple\n");
  } else if (!settings_.lock) {
    std::fprintf(out, "not locked: VECBALLS_LOCK=0 (would lock at %d refresh%s a retrace)\n",
                 lock_.multiple(), lock_.multiple() > 1 ? "es" : "");
  } else {
    std::fprintf(out, "locked, %d refresh%s a retrace, clock scale %.6f\n", lock_.multiple(),
                 lock_.multiple() > 1 ? "es" : "", lock_.nominal_scale());
  }
  std::fprintf(out,
               "%s: after the first second: %llu frames presented, %llu refreshes repeated a "
               "frame, %llu frames never presented, %llu frames late (the host busy), %llu "
               "frames the same as the one before\n",
               program, static_cast<unsigned long long>(lock_.presented()),
               static_cast<unsigned long long>(lock_.repeated()),
               static_cast<unsigned long long>(lock_.never_presented()),
               static_cast<unsigned long long>(late_), static_cast<unsigned long long>(unchanged_));
  // Unlike the figures above, these also count frames within the first second.
  if (resumes_ > 0) {
    std::fprintf(out,
                 "%s: in the %d frames after each of %llu resumes: %llu frames never "
                 "presented, %llu frames late (the host busy), %llu frames the same as the "
                 "one before\n",
                 program, kAfterResume, static_cast<unsigned long long>(resumes_),
                 static_cast<unsigned long long>(unseen_after_resume_),
                 static_cast<unsigned long long>(late_after_resume_),
                 static_cast<unsigned long long>(unchanged_after_resume_));
  }
  if (audio_ && audio_->is_open()) {
    std::fprintf(out,
                 "%s: sound queue %.1f / %.1f / %.1f ms (min / mean / max), %llu underruns "
                 "(%llu after the host was away longer than the queue lasts), ratio trimmed "
                 "%.3f%% at most, the device taking %.0f frames a second\n",
                 program, audio_->fill_min_ms(), audio_->fill_mean_ms(), audio_->fill_max_ms(),
                 static_cast<unsigned long long>(audio_->underruns()),
                 static_cast<unsigned long long>(audio_->underruns_host_away()),
                 100 * audio_->max_trim(), audio_->device_rate());
  }
}

}  // namespace host
