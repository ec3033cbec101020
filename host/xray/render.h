// The X-ray view: one picture of the machine and the program at one moment, drawn from a
// snapshot, the same for the window, the page and the headless pictures.
#pragma once
#include <string>
#include <vector>

#include "host/xray/layout.h"
#include "host/xray/picture.h"
#include "host/xray/snapshot.h"

namespace host::xray {

Picture Render(const Snapshot& snapshot, const ViewOptions& options = {});

// Where video memory's byte offset 0 is drawn: offset o lies on row y + o / 80, plane p of
// it at x + 4 * (o % 80) + p with all four planes, across x + 4 * (o % 80) .. + 3 alone.
struct Point {
  int x = 0, y = 0;
};
Point MemoryOrigin(const ViewLayout& layout);
// Palette entry i's swatch: kSwatch - 1 by kSwatch - 2 pixels from here.
inline constexpr int kSwatch = 12;
Point SwatchOrigin(const ViewLayout& layout, int index);
// The DMA buffer's waveform: its two halves side by side, kWaveWidth by kWaveHeight.
inline constexpr int kWaveWidth = 480;
inline constexpr int kWaveHeight = 64;
Point WaveOrigin(const ViewLayout& layout);
// Channel c's scope, kScopeSamples by kScopeHeight, its centre line in the middle.
inline constexpr int kScopeHeight = 40;
Point ScopeOrigin(const ViewLayout& layout, int channel);
// The raster bar: one pixel row for each kRasterLines scan lines, from line 0 down.
inline constexpr int kRasterLines = 4;
inline constexpr int kRasterWidth = 20;
Point RasterOrigin(const ViewLayout& layout);
// Where the tracker draws row `row` of the pattern when `current` is played, or -1 when it
// lies outside the rows shown.
inline constexpr int kTrackerRows = 17;  // the row played in the middle
int TrackerLineY(const ViewLayout& layout, int row, int current);

// The register panel's lines as it draws them: each register with its port and index.
struct RegisterLine {
  std::string text;
  bool heading = false;  // a device's line, with its ports
};
std::vector<RegisterLine> RegisterLines(const Snapshot& snapshot);

// A number as the view writes it: hexadecimal with its marker (1F3Dh), at least `digits`
// digits; decimal is written plain.
std::string Hex(unsigned value, int digits = 2);

}  // namespace host::xray
