#include "font_art.h"

#include <string>

#include "font_shapes.h"

namespace glyphart {

namespace {

// Stroke rows run from 1 to 16; each row takes the next colour of the band, with the band
// spread evenly over those rows so every glyph shows the whole ramp.
constexpr int kFirstStrokeRow = 1;
constexpr int kLastStrokeRow = 16;

// The art starts with a line break after R"( ; that first empty line is not art.
std::vector<std::string> Lines(const char* art) {
  std::vector<std::string> lines(1);
  for (const char* p = art; *p; ++p) {
    if (*p == '\n') {
      lines.emplace_back();
    } else {
      lines.back() += *p;
    }
  }
  if (lines.front().empty()) lines.erase(lines.begin());
  return lines;
}

uint8_t StrokeColour(int glyph, int row, int column) {
  const Band band = BandOf(glyph);
  // A slight slant in the ramp, so the shimmer runs diagonally through the letters.
  const int span = kLastStrokeRow - kFirstStrokeRow + 3;
  int t = (row - kFirstStrokeRow + column / 4) * (band.count - 1) / span;
  if (t < 0) t = 0;
  if (t > band.count - 1) t = band.count - 1;
  return static_cast<uint8_t>(band.first + t);
}

std::string NameOf(int glyph) {
  static const std::string chars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static const std::string punct = ":;,.#()!?'&/@%-";
  if (glyph == 65) return "second zero";
  if (glyph >= 3 && glyph < 65)
    return std::string("'") + chars[static_cast<std::size_t>(glyph - 3)] + "'";
  return std::string("'") + punct[static_cast<std::size_t>(glyph - 66)] + "'";
}

Picture Build(const FontShape& shape) {
  const std::string name = NameOf(shape.glyph);
  const std::vector<std::string> lines = Lines(shape.art);
  const int area = shape.width - 4;
  const std::size_t len = lines.front().size();
  for (const std::string& l : lines) {
    if (l.size() != len) Fail(name + ": art lines differ in length");
  }
  if (static_cast<int>(len) > area) Fail(name + ": art wider than the stroke columns");
  if (shape.top < kFirstStrokeRow ||
      shape.top + static_cast<int>(lines.size()) - 1 > kLastStrokeRow) {
    Fail(name + ": art outside the stroke rows");
  }
  const int left = 2 + (area - static_cast<int>(len)) / 2;

  Picture pic(shape.glyph, name, shape.width, kFontHeight);
  Mask stroke(shape.width, kFontHeight);
  for (std::size_t r = 0; r < lines.size(); ++r) {
    for (std::size_t c = 0; c < len; ++c) {
      const char ch = lines[r][c];
      if (ch != '#' && ch != '.') Fail(name + ": unknown art character");
      if (ch != '#') continue;
      const int x = left + static_cast<int>(c);
      const int y = shape.top + static_cast<int>(r);
      stroke.Set(x, y);
      pic.At(x, y) = StrokeColour(shape.glyph, y, x);
    }
  }
  AddOutline(pic, stroke);
  return pic;
}

}  // namespace

Band BandOf(int glyph) {
  switch (glyph % 3) {
    case 0:
      return {122, 18};
    case 1:
      return {162, 17};
    default:
      return {103, 16};
  }
}

std::vector<Picture> MakeFontGlyphs() {
  std::vector<Picture> glyphs;
  int expected = 3;
  for (const FontShape& shape : FontShapes()) {
    if (shape.glyph != expected) Fail("font shapes out of order at " + std::to_string(expected));
    glyphs.push_back(Build(shape));
    ++expected;
  }
  if (expected != 81) Fail("font shapes incomplete");
  return glyphs;
}

}  // namespace glyphart
