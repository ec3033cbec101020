// A picture of 0xRRGGBB pixels to draw the view into, with the few shapes it needs.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host::xray {

// A line of text as it was drawn: its first cell's top left, its cells' width, and colour.
struct TextBox {
  int x = 0, y = 0, width = 0;
  std::string text;
  uint32_t colour = 0;
};

class Picture {
 public:
  Picture(int width, int height, uint32_t background = 0);
  int width() const { return width_; }
  int height() const { return height_; }
  const std::vector<uint32_t>& pixels() const { return pixels_; }
  uint32_t* data() { return pixels_.data(); }
  uint32_t At(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }

  // Everything is clipped to the picture.
  void Set(int x, int y, uint32_t colour) {
    if (x >= 0 && y >= 0 && x < width_ && y < height_)
      pixels_[static_cast<size_t>(y) * width_ + x] = colour;
  }
  void Fill(int x, int y, int w, int h, uint32_t colour);
  void Outline(int x, int y, int w, int h, uint32_t colour);
  void HorizontalLine(int x, int y, int w, uint32_t colour) { Fill(x, y, w, 1, colour); }
  void VerticalLine(int x, int y, int h, uint32_t colour) { Fill(x, y, 1, h, colour); }
  // A line of text at (x, y), its top left; returns the x after it.
  int Text(int x, int y, std::string_view text, uint32_t colour);
  // Every line of text drawn, in order: where the labels lie, for a test of their room.
  const std::vector<TextBox>& texts() const { return texts_; }

 private:
  int width_, height_;
  std::vector<uint32_t> pixels_;
  std::vector<TextBox> texts_;
};

}  // namespace host::xray
