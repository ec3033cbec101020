// The view's labels, in the host's label font (host/text): a line of text and the room it
// takes.
#pragma once
#include <string_view>

namespace host::xray {

class Picture;

// Pixels from one character's left edge to the next one's, and from a line's top to the next.
int TextAdvance();
int LineHeight();
int TextWidth(std::string_view text);
// Draws with the top left of the first character at (x, y); returns the x after the text.
int DrawText(Picture& picture, int x, int y, std::string_view text, uint32_t colour);

}  // namespace host::xray
