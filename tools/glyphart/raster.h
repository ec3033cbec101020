// Text rendered with FreeType into an 8-bit coverage map, cropped to its ink.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace glyphart {

struct Coverage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> alpha;  // row-major, 0..255
  uint8_t At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    return alpha[static_cast<std::size_t>(y * width + x)];
  }
};

struct TextStyle {
  std::string font_path;
  int pixel_size = 32;
  double slant = 0.0;     // horizontal shear per row of height
  double embolden = 0.0;  // extra stroke weight in pixels
  int tracking = 0;       // extra pixels between letters
};

Coverage RenderText(const TextStyle& style, const std::string& text);

}  // namespace glyphart
