// The host's bitmap text fonts: the text screen's 8x16 cells drawn from DejaVu Sans Mono and
// the small labels' 6x10 cells from X's misc-fixed 6x10, written as DIR/console_font.cpp and
// DIR/label_font.cpp.
#pragma once
#include <string>

namespace glyphart {

void WriteTextFonts(const std::string& dir);

}  // namespace glyphart
