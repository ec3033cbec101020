// The two pictures: the title logo (glyph 1) and the script picture (glyph 81).
#pragma once
#include <string>

#include "picture.h"

namespace glyphart {

Picture MakeTitleLogo(const std::string& font_path);
Picture MakeScriptPicture(const std::string& font_path);

}  // namespace glyphart
