// The host's bitmap text fonts, drawn from DejaVu Sans Mono: the text screen's 8x16 cells
// and the small labels' 6x10 cells, written as DIR/console_font.cpp and DIR/label_font.cpp.
#pragma once
#include <string>

namespace glyphart {

void WriteTextFonts(const std::string& dir, const std::string& font_path);

}  // namespace glyphart
