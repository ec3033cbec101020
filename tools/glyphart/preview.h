// A picture of all glyphs in the show's colours, written as a PNG.
#pragma once
#include <string>
#include <vector>

#include "picture.h"

namespace glyphart {

// font: glyphs 3..81 in order; title: glyph 1.
void WritePreview(const std::string& path, const Picture& title, const std::vector<Picture>& font,
                  int scale);

}  // namespace glyphart
