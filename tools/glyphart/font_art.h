// The 27-row font glyphs 3..80, built from their shapes.
#pragma once
#include <vector>

#include "picture.h"

namespace glyphart {

constexpr int kFontHeight = 27;

// First and count of the stroke colours of a glyph's band.
struct Band {
  int first;
  int count;
};
Band BandOf(int glyph);

std::vector<Picture> MakeFontGlyphs();

}  // namespace glyphart
