// Hand-drawn stroke shapes of the 27-row font: '#' is a stroke pixel, '.' empty.
#pragma once
#include <vector>

namespace glyphart {

struct FontShape {
  int glyph;        // glyph number 3..80
  int width;        // record width; strokes may use columns 2..width-3
  int top;          // glyph row of the first art line
  const char* art;  // lines of equal length, centred in the stroke columns
};

const std::vector<FontShape>& FontShapes();

}  // namespace glyphart
