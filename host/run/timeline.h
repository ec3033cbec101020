// The run so far along its virtual time, for the X-ray view's timeline: where the formation
// of balls changed and where the song went on to another position, taken from the program's
// state at each frame the run passes. A seek back passes moments already taken; a key that
// takes over after one makes the run's past beyond it another's.
#pragma once
#include <vector>

#include "pc/clock.h"

namespace host {

struct TimelineMark {
  enum class Kind { kFormation, kPosition };
  pc::Time at = 0;
  Kind kind = Kind::kFormation;
  int value = 0;  // the formation (1-3), or the song's position counted from 1
  bool operator==(const TimelineMark&) const = default;
};

// The program's state at a frame, as the timeline marks it.
struct TimelineState {
  int formation = 0;  // 0: none yet
  int position = 0;   // counted from 1; 0: no song playing
};

// The show's state now, from the program's inspect interfaces.
TimelineState ShowTimelineState();

class RunTimeline {
 public:
  // At a frame's turn at `at`: a moment past the last one taken is taken, with `state` read
  // only then; of the frames passed by on the way to a moment (`passed`), every
  // kPassedEvery-th, which keeps a seek's cost down and the marks within a fraction of a
  // second.
  static constexpr int kPassedEvery = 8;
  template <typename Read>
  void AtFrame(pc::Time at, bool passed, Read&& state) {
    if (at <= end_) return;
    if (passed && ++passed_ % kPassedEvery != 0) return;
    Take(at, state());
  }
  // The run's past after `at` is no longer this run's (a key took over there).
  void DropAfter(pc::Time at);
  // The last moment taken, and the marks up to it in time order.
  pc::Time end() const { return end_; }
  const std::vector<TimelineMark>& marks() const { return marks_; }

 private:
  void Take(pc::Time at, const TimelineState& state);

  pc::Time end_ = -1;
  int passed_ = 0;
  TimelineState last_;
  std::vector<TimelineMark> marks_;
};

}  // namespace host
