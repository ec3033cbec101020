// The host's own bitmap fonts, for text it draws beside the program's picture: a cell of
// `width` x `height` pixels a character, one byte a row with the leftmost pixel in the top
// bit. The rows are data drawn by tools/glyphart (console_font.cpp, label_font.cpp).
#pragma once
#include <cstddef>
#include <cstdint>

namespace host::text {

struct BitmapFont {
  static constexpr int kFirst = 0x20;  // the first character drawn: printable ASCII
  static constexpr int kCount = 0x7F - kFirst;

  int width = 0;  // at most 8
  int height = 0;
  // kCount glyphs from kFirst, then the stand-in for every other byte.
  const uint8_t* rows = nullptr;

  // The rows of the glyph for byte `c`.
  const uint8_t* Glyph(unsigned char c) const {
    const int index = c >= kFirst && c < kFirst + kCount ? c - kFirst : kCount;
    return rows + static_cast<size_t>(index) * static_cast<size_t>(height);
  }
  bool Ink(unsigned char c, int x, int y) const {
    return x >= 0 && y >= 0 && x < width && y < height && ((Glyph(c)[y] >> (7 - x)) & 1) != 0;
  }
};

// The text screen's font: 8x16 glyphs, drawn in the VGA text mode's nine-dot cells
// (draw_text.h), 80x25 of them on a 720x400 screen.
extern const BitmapFont kConsoleFont;
// Small labels legible at their own size: 6x10 cells.
extern const BitmapFont kLabelFont;

}  // namespace host::text
