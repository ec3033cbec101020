/*
 * Copies the driver's globals into a snapshot by value and turns time group numbers into labels.
 */
#include "driver/inspect.h"

#include "balls/ball_table.h"
#include "balls/formations.h"
#include "driver/closing.h"
#include "driver/frame_loop.h"
#include "driver/hooks.h"
#include "driver/state.h"
#include "gfx/modex.h"

namespace driver {

std::string_view TimeGroupName(int group) {
  // Indexed by TimeGroup, so the order must follow the enum; a missing label would leave an empty
  // name at the end.
  static constexpr std::array<std::string_view, kTimeGroups> kNames = {
      "other", "ball maths", "retrace wait", "palette", "copies", "text", "ball drawing", "music"};
  return group >= 0 && group < kTimeGroups ? kNames[group] : "";
}

ShowFigures InspectShow() {
  ShowFigures f;
  f.frames = FrameCount;
  f.ticks = TickCount;
  f.draw_page = gfx::DrawPage;
  f.ending = EndingActive;
  f.frames_per_second = MeasureFrameRate(FrameCount, TickCount);
  f.measured_frames_per_second = FramesPerSecond;
  f.music = MusicEnabled;
  f.sound_irq = SoundIrq;
  // NextFormation points at the builder due next, so the last one built is its predecessor:
  // BuildFormation2 pending gives 1, and any builder but 2 or 3 gives 3.
  if (balls::BallCount > 0) {
    f.formation = balls::NextFormation == balls::BuildFormation2   ? 1
                  : balls::NextFormation == balls::BuildFormation3 ? 2
                                                                   : 3;
  }
  return f;
}

}  // namespace driver
