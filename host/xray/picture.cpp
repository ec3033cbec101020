/*
 * Holds the drawing shapes that write into the pixel array. Outline is built from lines, which are
 * fills one pixel thick, while Text passes its drawing to DrawText and keeps a record of each
 * line.
 */
#include "host/xray/picture.h"

#include <algorithm>
#include <cstddef>

#include "host/xray/label_font.h"

namespace host::xray {

Picture::Picture(int width, int height, uint32_t background)
    : width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      pixels_(static_cast<size_t>(width_) * height_, background) {}

void Picture::Fill(int x, int y, int w, int h, uint32_t colour) {
  const int x0 = std::max(x, 0), y0 = std::max(y, 0);
  const int x1 = std::min(x + w, width_), y1 = std::min(y + h, height_);
  for (int row = y0; row < y1; ++row) {
    std::fill(pixels_.begin() + static_cast<std::ptrdiff_t>(row) * width_ + x0,
              pixels_.begin() + static_cast<std::ptrdiff_t>(row) * width_ + x1, colour);
  }
}

// The far edges lie at x + w - 1 and y + h - 1, so the outline stays inside its w by h area.
void Picture::Outline(int x, int y, int w, int h, uint32_t colour) {
  if (w <= 0 || h <= 0) return;
  HorizontalLine(x, y, w, colour);
  HorizontalLine(x, y + h - 1, w, colour);
  VerticalLine(x, y, h, colour);
  VerticalLine(x + w - 1, y, h, colour);
}

int Picture::Text(int x, int y, std::string_view text, uint32_t colour) {
  const int end = DrawText(*this, x, y, text, colour);
  texts_.push_back({x, y, end - x, std::string(text), colour});
  return end;
}

}  // namespace host::xray
