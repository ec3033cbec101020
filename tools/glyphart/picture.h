// A glyph picture under construction: colour bytes, 0 transparent.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace glyphart {

struct Picture {
  int glyph = 0;
  std::string name;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // row-major while drawing

  Picture(int g, std::string n, int w, int h)
      : glyph(g),
        name(std::move(n)),
        width(w),
        height(h),
        pixels(static_cast<std::size_t>(w * h), 0) {}
  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  uint8_t& At(int x, int y) { return pixels[static_cast<std::size_t>(y * width + x)]; }
  uint8_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

// Boolean mask of the same layout as a Picture.
struct Mask {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bits;

  Mask(int w, int h) : width(w), height(h), bits(static_cast<std::size_t>(w * h), 0) {}
  bool Get(int x, int y) const {
    return x >= 0 && y >= 0 && x < width && y < height &&
           bits[static_cast<std::size_t>(y * width + x)] != 0;
  }
  void Set(int x, int y, bool on = true) {
    if (x >= 0 && y >= 0 && x < width && y < height)
      bits[static_cast<std::size_t>(y * width + x)] = on ? 1 : 0;
  }
};

// Colours the empty neighbours of the stroke pixels: 13 above a stroke, 12 below, 11 left,
// 10 right; where a pixel borders strokes on several sides, that order decides.
void AddOutline(Picture& pic, const Mask& stroke);

// Fails loudly: the generator must never write doubtful artwork.
[[noreturn]] void Fail(const std::string& message);

}  // namespace glyphart
