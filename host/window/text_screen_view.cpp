/*
 * Paints the character grid into a plain pixel buffer. The whole picture is first filled with the
 * paper colour, then the characters are drawn over it, and the cursor goes on last so that it
 * covers whatever its cell holds.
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
  // Resizes and wipes the buffer in one go, so nothing of an earlier picture remains and blanks
  // can be skipped below.
  pixels->assign(static_cast<size_t>(kTextPictureWidth * kTextPictureHeight), kTextPaper);
  const text::Canvas<uint32_t> canvas{pixels->data(), kTextPictureWidth, kTextPictureHeight,
                                      static_cast<size_t>(kTextPictureWidth)};
  for (int row = 0; row < TextScreen::kRows; ++row) {
    for (int column = 0; column < TextScreen::kColumns; ++column) {
      const auto c = static_cast<unsigned char>(screen.At(column, row));
      if (c != ' ') {
        text::DrawCell(canvas, font, column * font.width, row * font.height, c, kTextInk,
                       kTextPaper);
      }
    }
  }
  if (!cursor) return;
  const int x = screen.cursor_column() * font.width;
  for (int y = 0; y < kCursorRows; ++y) {
    uint32_t* line = pixels->data() +
                     static_cast<size_t>(screen.cursor_row() * font.height + kCursorFirstRow + y) *
                         kTextPictureWidth;
    std::fill(line + x, line + x + font.width, kTextInk);
  }
}

}  // namespace host
