/*
 * Draws characters by walking the rows and columns of a cell and clipping each pixel before it is
 * touched. DrawText and DrawCell share ForCell, which leaves what to write to a callback: ink
 * alone, or ink and background. The nine-dot cell has a loop of its own, since its last column is
 * not in the font, and asks TextModeInk about each dot.
 */
#include "host/text/draw_text.h"

namespace host::text {

namespace {

// Calls put(px, py, ink) for each pixel of the cell at (x, y) that lies on the canvas.
template <typename Pixel, typename Put>
void ForCell(const Canvas<Pixel>& canvas, const BitmapFont& font, int x, int y, unsigned char c,
             Put put) {
  const uint8_t* rows = font.Glyph(c);
  for (int row = 0; row < font.height; ++row) {
    const int py = y + row;
    if (py < 0 || py >= canvas.height) continue;
    // Formed only after the row check: a negative py would turn into a huge size_t.
    Pixel* line = canvas.pixels + static_cast<size_t>(py) * canvas.stride;
    for (int col = 0; col < font.width; ++col) {
      const int px = x + col;
      if (px < 0 || px >= canvas.width) continue;
      // Column 0 reads bit 7 and column 7 reads bit 0, so a width above 8 would make the shift
      // negative.
      put(line[px], ((rows[row] >> (7 - col)) & 1) != 0);
    }
  }
}

template <typename Pixel>
int Draw(const Canvas<Pixel>& canvas, const BitmapFont& font, int x, int y, std::string_view text,
         Pixel colour) {
  for (char ch : text) {
    ForCell(canvas, font, x, y, static_cast<unsigned char>(ch), [colour](Pixel& p, bool ink) {
      if (ink) p = colour;
    });
    // Advances for clipped cells too: five characters of a 6-wide font from x = 10 return 40 on a
    // canvas of whatever width.
    x += font.width;
  }
  return x;
}

}  // namespace

int DrawText(const Canvas<uint32_t>& canvas, const BitmapFont& font, int x, int y,
             std::string_view text, uint32_t colour) {
  return Draw(canvas, font, x, y, text, colour);
}

int DrawText(const Canvas<uint8_t>& canvas, const BitmapFont& font, int x, int y,
             std::string_view text, uint8_t colour) {
  return Draw(canvas, font, x, y, text, colour);
}

void DrawCell(const Canvas<uint32_t>& canvas, const BitmapFont& font, int x, int y, unsigned char c,
              uint32_t colour, uint32_t background) {
  ForCell(canvas, font, x, y, c,
          [colour, background](uint32_t& p, bool ink) { p = ink ? colour : background; });
}

bool TextModeInk(const BitmapFont& font, unsigned char c, int x, int y) {
  // Column 8 has no bit in the row: for C4h it takes the ink of column 7, for 41h it is blank.
  if (x == kTextModeCellWidth - 1) return RepeatsEighthDot(c) && font.Ink(c, x - 1, y);
  return font.Ink(c, x, y);
}

void DrawTextModeCell(const Canvas<uint32_t>& canvas, const BitmapFont& font, int x, int y,
                      unsigned char c, uint32_t colour, uint32_t background) {
  for (int row = 0; row < font.height; ++row) {
    const int py = y + row;
    if (py < 0 || py >= canvas.height) continue;
    uint32_t* line = canvas.pixels + static_cast<size_t>(py) * canvas.stride;
    for (int col = 0; col < kTextModeCellWidth; ++col) {
      const int px = x + col;
      if (px >= 0 && px < canvas.width)
        line[px] = TextModeInk(font, c, col, row) ? colour : background;
    }
  }
}

}  // namespace host::text
