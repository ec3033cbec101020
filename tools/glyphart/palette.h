// The show's palette at set-up, in 8-bit components, for previews.
#pragma once
#include <array>
#include <cstdint>

namespace glyphart {

struct Rgb {
  uint8_t r, g, b;
};
using Palette = std::array<Rgb, 256>;

// steps: palette steps of the frame loop already taken (the four ramps rotated that often);
// the background bands are shown fully faded in.
Palette ShowPalette(int steps);

}  // namespace glyphart
