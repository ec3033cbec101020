// How the window's frames meet the display: the real clock locked to the refresh where it is
// near the retrace rate (host/window/display_lock.h), the sound's rate following, and the
// figures VECBALLS_STATS prints. Where the machine has no display to wait for (Xvfb),
// VECBALLS_REFRESH_HZ makes the presenter wait as a display of that refresh would.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "host/sound/audio_out.h"
#include "host/window/display_lock.h"
#include "host/window/frame_pacer.h"
#include "host/window/window.h"
#include "pc/frame.h"
#include "pc/machine.h"

namespace host {

struct PacingSettings {
  bool lock = true;       // VECBALLS_LOCK=0: the real clock keeps the host's pace
  double refresh_hz = 0;  // VECBALLS_REFRESH_HZ=R[,J]: a display of refresh R simulated,
  double jitter_ms = 0;   // each refresh up to J ms early or late
};

// From VECBALLS_LOCK and VECBALLS_REFRESH_HZ (either may be null); false with a message.
bool ParsePacingSettings(const char* lock, const char* refresh, PacingSettings* settings,
                         std::string* error);

// A display's refreshes on the host's clock: one every 1/R s from `epoch`, each moved by a
// fixed pseudo-random amount within the jitter.
class SimulatedRefresh {
 public:
  SimulatedRefresh(double hz, double jitter_ms, int64_t epoch);
  // The first refresh after `t`.
  int64_t NextAfter(int64_t t) const;

 private:
  int64_t At(int64_t k) const;
  double period_;
  int64_t jitter_;
  int64_t epoch_;
};

class DisplayPacing {
 public:
  // The frames after each resume whose figures VECBALLS_STATS prints apart.
  static constexpr int kAfterResume = 120;

  DisplayPacing(const PacingSettings& settings, pc::Machine& machine, Window& window,
                AudioOut* audio);

  // A frame the machine showed at its retrace: presented (or not) and the clock paced.
  void OnFrame(const pc::Frame& frame);
  // The machine held still (a pause, a seek) and goes on: the real clock is anchored again
  // so that the retrace at virtual moment `next_retrace` comes where the display lock wants
  // it, with no burst to catch up and the lock's phase kept.
  void ReAnchor(pc::Time next_retrace);
  // The same after a hold at the last frame: the next retrace is one frame period after it.
  void Resume();
  bool gave_up_refresh() const { return gave_up_refresh_; }
  const FramePacer& pacer() const { return pacer_; }
  // VECBALLS_STATS: the display, the lock and the frames, the sound's queue.
  void PrintStats(std::FILE* out, const char* program) const;

 private:
  // Waits as the simulated display does; the moment of the refresh that takes the frame.
  int64_t WaitForRefresh();
  void Follow();

  PacingSettings settings_;
  pc::Machine& machine_;
  Window& window_;
  AudioOut* audio_;
  FramePacer pacer_;
  DisplayLock lock_;
  std::unique_ptr<SimulatedRefresh> simulated_;
  int reported_hz_ = -1;
  pc::Time last_frame_time_ = 0;
  bool counting_ = false;
  int64_t count_from_ = 0;
  uint64_t late_ = 0;
  uint64_t unchanged_ = 0;  // frames the same as the one before: nothing to hand over
  bool gave_up_refresh_ = false;
  int after_resume_left_ = 0;
  uint64_t resumes_ = 0;
  uint64_t unseen_after_resume_ = 0;
  uint64_t late_after_resume_ = 0;
  uint64_t unchanged_after_resume_ = 0;
};

}  // namespace host
