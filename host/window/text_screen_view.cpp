/*
 * Paints a TextScreen into a pixel buffer in two separate steps. DrawTextScreen makes the picture
 * at its fixed size, cell by cell with the cursor on top, and StretchTextPicture samples a picture
 * of that size into a box of another size and shape. Neither keeps state between calls.
 */
#include "host/window/text_screen_view.h"

#include <algorithm>

#include "host/text/bitmap_font.h"
#include "host/text/draw_text.h"

namespace host {

namespace {
// The cursor's rows in its cell, as a VGA draws it in text mode: the two above the last.
constexpr int kCursorFirstRow = 13;
constexpr int kCursorRows = 2;
}  // namespace

void DrawTextScreen(const TextScreen& screen, bool cursor, std::vector<uint32_t>* pixels) {
  const text::BitmapFont& font = text::kConsoleFont;
  constexpr int kCell = text::kTextModeCellWidth;
  // Sizes the buffer and blanks it, whatever it held before, which lets the loop pass over cells
  // that hold a space.
  pixels->assign(static_cast<size_t>(kTextPictureWidth * kTextPictureHeight), kTextPaper);
  const text::Canvas<uint32_t> canvas{pixels->data(), kTextPictureWidth, kTextPictureHeight,
                                      static_cast<size_t>(kTextPictureWidth)};
  for (int row = 0; row < TextScreen::kRows; ++row) {
    for (int column = 0; column < TextScreen::kColumns; ++column) {
      const auto c = static_cast<unsigned char>(screen.At(column, row));
      if (c != ' ') {
        text::DrawTextModeCell(canvas, font, column * kCell, row * font.height, c, kTextInk,
                               kTextPaper);
      }
    }
  }
  if (!cursor) return;
  const int x = screen.cursor_column() * kCell;
  for (int y = 0; y < kCursorRows; ++y) {
    uint32_t* line = pixels->data() +
                     static_cast<size_t>(screen.cursor_row() * font.height + kCursorFirstRow + y) *
                         kTextPictureWidth;
    std::fill(line + x, line + x + font.width, kTextInk);
  }
}

void StretchTextPicture(const std::vector<uint32_t>& pixels, int width, int height, uint32_t* out,
                        size_t stride) {
  for (int y = 0; y < height; ++y) {
    // The centre of row y lies (2y + 1) / (2 * height) of the way down. At height 480, y = 479
    // gives 959 * 400 / 960 = 399, the last row, so the index stays inside the picture.
    const uint32_t* src =
        pixels.data() +
        static_cast<size_t>((2 * y + 1) * kTextPictureHeight / (2 * height)) * kTextPictureWidth;
    uint32_t* row = out + static_cast<size_t>(y) * stride;
    for (int x = 0; x < width; ++x) row[x] = src[(2 * x + 1) * kTextPictureWidth / (2 * width)];
  }
}

}  // namespace host
