// A picture of all glyphs in the show's colours, written as a PNG.
#pragma once
#include <string>
#include <vector>

#include "picture.h"

namespace glyphart {

// font: glyphs 3..81 in order; title: glyph 1. Shows canvas rows first_row.. (rows of
// them), with the colour ramps rotated by that many palette steps.
void WritePreview(const std::string& path, const Picture& title, const std::vector<Picture>& font,
                  int scale, int first_row, int rows, int steps);

}  // namespace glyphart
