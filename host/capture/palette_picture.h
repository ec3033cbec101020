// Pictures of at most 256 colours as palette indices: the form every frame the VGA shows
// takes in a PNG file.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

namespace host {

struct PalettePicture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> indices;                 // one a pixel, row by row
  std::vector<std::array<uint8_t, 3>> palette;  // red, green, blue, in order of first use
  bool operator==(const PalettePicture&) const = default;
};

// The picture of 0xRRGGBB pixels (their top bytes aside) as palette indices; false when it
// holds more than 256 colours (never a frame the VGA shows).
bool ToPalette(int width, int height, const uint32_t* pixels, PalettePicture* out);

}  // namespace host
