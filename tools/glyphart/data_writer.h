// Writes glyph sets as C++ byte arrays in the stored record format.
#pragma once
#include <string>
#include <vector>

#include "picture.h"

namespace glyphart {

void WriteGlyphSet(const std::string& path, const std::string& array_name,
                   const std::vector<Picture>& glyphs, const std::string& source_note);

// The whole text as the file at path, through host::OutputFile: complete or not at all.
void WriteText(const std::string& path, const std::string& text);

}  // namespace glyphart
