// The X-ray view: one picture of the machine and the program at one moment, drawn from a
// snapshot, the same for the window, the page and the headless pictures.
#pragma once
#include "host/xray/picture.h"
#include "host/xray/snapshot.h"

namespace host::xray {

// Where the parts lie, for the front ends and tests.
struct Layout {
  static constexpr int kWidth = 968;
  static constexpr int kHeight = 850;
  // Video memory: byte offset o, plane p at (memory_x + 4 * (o % 80) + p, memory_y + o / 80).
  static constexpr int kMemoryX = 48;
  static constexpr int kMemoryY = 20;
  static constexpr int kMemoryRows = 65536 / 80 + 1;
  static constexpr int kPanelX = 484;
  // Palette: entry i's swatch at (x + 12 * (i % 16), y + 12 * (i / 16)), 11x10 pixels.
  static constexpr int kPaletteX = kPanelX;
  static constexpr int kPaletteY = 20;
  static constexpr int kSwatch = 12;
  // Sound: the buffer's two halves side by side.
  static constexpr int kWaveX = kPanelX;
  static constexpr int kWaveY = 236;
  static constexpr int kWaveWidth = 480;  // 240 a half
  static constexpr int kWaveHeight = 64;
  static constexpr int kMixerY = 392;
  static constexpr int kModuleY = 474;
  static constexpr int kTrackerRows = 17;  // the row played in the middle
  static constexpr int kTimingY = 712;
  static constexpr int kGraphWidth = 240;
  static constexpr int kGraphHeight = 80;
  static constexpr int kGraphFrames = 120;
};

// Where the tracker draws row `row` of the pattern when `current` is played, or -1 when it
// lies outside the rows shown.
int TrackerLineY(int row, int current);

Picture Render(const Snapshot& snapshot);

}  // namespace host::xray
