// Text drawn with a bitmap font into a buffer of pixels: 32-bit colours (0xRRGGBB or RGBA
// words, written as given) or 8-bit palette indices.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/text/bitmap_font.h"

namespace host::text {

// A buffer of width x height pixels, `stride` pixels from one row to the next.
template <typename Pixel>
struct Canvas {
  Pixel* pixels = nullptr;
  int width = 0;
  int height = 0;
  size_t stride = 0;
};

// Draws `text` on one line from (x, y), the top left of its first cell: the glyphs' ink in
// `colour`, the rest of each cell left as it is, everything outside the canvas clipped.
// Returns the x after the last cell.
int DrawText(const Canvas<uint32_t>& canvas, const BitmapFont& font, int x, int y,
             std::string_view text, uint32_t colour);
int DrawText(const Canvas<uint8_t>& canvas, const BitmapFont& font, int x, int y,
             std::string_view text, uint8_t colour);

// The VGA's text mode draws each character in a cell nine dots wide: the font's eight, and
// a ninth that repeats the eighth for the line-drawing characters C0h-DFh, so that their
// lines join the next cell's, and is blank for every other character.
inline constexpr int kTextModeCellWidth = 9;
inline constexpr bool RepeatsEighthDot(unsigned char c) {
  return c >= 0xC0 && c <= 0xDF;
}
// Whether dot (x, y) of the nine-dot cell of `c` is ink, for a font eight dots wide.
bool TextModeInk(const BitmapFont& font, unsigned char c, int x, int y);
// One whole nine-dot cell at (x, y): ink in `colour`, the rest in `background`.
void DrawTextModeCell(const Canvas<uint32_t>& canvas, const BitmapFont& font, int x, int y,
                      unsigned char c, uint32_t colour, uint32_t background);

// One whole cell at (x, y): ink in `colour`, the rest in `background`.
void DrawCell(const Canvas<uint32_t>& canvas, const BitmapFont& font, int x, int y, unsigned char c,
              uint32_t colour, uint32_t background);

}  // namespace host::text
