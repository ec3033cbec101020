#include "host/run/timeline.h"

#include <algorithm>

#include "driver/inspect.h"
#include "player/inspect.h"

namespace host {

TimelineState ShowTimelineState() {
  TimelineState state;
  state.formation = driver::InspectShow().formation;
  const player::SongView song = player::InspectSong();
  // From the first row played: the song is loaded during the dialogue, and starts with the
  // show proper.
  if (song.loaded && song.pattern >= 0 && song.row >= 0) state.position = song.position + 1;
  return state;
}

void RunTimeline::Take(pc::Time at, const TimelineState& state) {
  if (state.formation != last_.formation && state.formation > 0) {
    marks_.push_back({at, TimelineMark::Kind::kFormation, state.formation});
  }
  if (state.position != last_.position && state.position > 0) {
    marks_.push_back({at, TimelineMark::Kind::kPosition, state.position});
  }
  last_ = state;
  end_ = at;
}

void RunTimeline::DropAfter(pc::Time at) {
  if (at >= end_) return;
  marks_.erase(
      std::find_if(marks_.begin(), marks_.end(), [at](const TimelineMark& m) { return m.at > at; }),
      marks_.end());
  // The state there is the marks' last of each kind.
  last_ = {};
  for (const TimelineMark& m : marks_) {
    (m.kind == TimelineMark::Kind::kFormation ? last_.formation : last_.position) = m.value;
  }
  end_ = at;
}

}  // namespace host
