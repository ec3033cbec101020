// The host's bitmap fonts and text drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/text/bitmap_font.h"
#include "host/text/draw_text.h"

namespace {

using host::text::BitmapFont;
using host::text::Canvas;
using host::text::DrawCell;
using host::text::DrawText;

// The width and height are the expected cell size, kept apart from the font's own fields so that
// CellsAndInk can compare the two.
struct NamedFont {
  const char* name;
  const BitmapFont* font;
  int width, height;
};

// A font added here goes through each test that loops over the table; the name only labels
// failures.
const NamedFont kFonts[] = {
    {"console", &host::text::kConsoleFont, 8, 16},
    {"label", &host::text::kLabelFont, 6, 10},
};

// The pixels of glyph c that differ from glyph d.
int Difference(const BitmapFont& f, unsigned char c, unsigned char d) {
  int n = 0;
  for (int y = 0; y < f.height; ++y) {
    // The comparison binds tighter than +=, so a pixel inked in just one of the two glyphs adds 1.
    for (int x = 0; x < f.width; ++x) n += f.Ink(c, x, y) != f.Ink(d, x, y);
  }
  return n;
}

// The lowest row with ink, -1 for none.
int Bottom(const BitmapFont& f, unsigned char c) {
  // Rows are searched from the bottom up, so the first ink met is the answer.
  for (int y = f.height - 1; y >= 0; --y) {
    for (int x = 0; x < f.width; ++x) {
      if (f.Ink(c, x, y)) return y;
    }
  }
  return -1;
}

constexpr unsigned char kStandIn = 0x80;  // any byte past printable ASCII

TEST(BitmapFont, CellsAndInk) {
  for (const NamedFont& nf : kFonts) {
    SCOPED_TRACE(nf.name);
    const BitmapFont& f = *nf.font;
    EXPECT_EQ(f.width, nf.width);
    EXPECT_EQ(f.height, nf.height);
    for (int c = 0; c < 256; ++c) {
      const uint8_t* rows = f.Glyph(static_cast<unsigned char>(c));
      // Nothing beyond the cell's width in a row's byte.
      for (int y = 0; y < f.height; ++y) {
        // The leftmost pixel is the high bit of a row's byte, so the unused columns are its low
        // bits. A width of 6 gives the mask 0xFF >> 6 = 0x03; a width of 8 gives 0, which passes
        // whatever the byte holds.
        EXPECT_EQ(rows[y] & (0xFF >> f.width), 0) << "character " << c << " row " << y;
      }
    }
    EXPECT_EQ(Bottom(f, ' '), -1) << "a space has ink";
    for (int c = 0x21; c < 0x7F; ++c) EXPECT_GE(Bottom(f, static_cast<unsigned char>(c)), 0) << c;
    // Every byte outside printable ASCII shows the same stand-in.
    for (int c : {0x00, 0x09, 0x1F, 0x7F, 0x80, 0xB3, 0xFF}) {
      // The row pointers are compared, so these bytes must share one stored glyph and not merely
      // look alike.
      EXPECT_EQ(f.Glyph(static_cast<unsigned char>(c)), f.Glyph(kStandIn)) << c;
    }
  }
}

TEST(BitmapFont, EveryGlyphTellsItselfApart) {
  for (const NamedFont& nf : kFonts) {
    SCOPED_TRACE(nf.name);
    const BitmapFont& f = *nf.font;
    std::vector<unsigned char> glyphs;
    for (int c = 0x20; c < 0x7F; ++c) glyphs.push_back(static_cast<unsigned char>(c));
    glyphs.push_back(kStandIn);
    for (size_t i = 0; i < glyphs.size(); ++i) {
      for (size_t j = i + 1; j < glyphs.size(); ++j) {
        EXPECT_GT(Difference(f, glyphs[i], glyphs[j]), 0)
            << "'" << glyphs[i] << "' and '" << glyphs[j] << "'";
      }
    }
  }
}

TEST(BitmapFont, LettersStandOnOneBaseline) {
  for (const NamedFont& nf : kFonts) {
    SCOPED_TRACE(nf.name);
    const BitmapFont& f = *nf.font;
    // Taking the baseline from 'H' avoids a row number for each font. Rows count downwards, so the
    // tails of g, p, q and y must give a larger number.
    const int baseline = Bottom(f, 'H');
    for (char c : std::string("ABEHIKLMNXZabcdehikmnoxz0123456789")) {
      EXPECT_EQ(Bottom(f, static_cast<unsigned char>(c)), baseline) << c;
    }
    for (char c : std::string("gpqy")) {
      EXPECT_GT(Bottom(f, static_cast<unsigned char>(c)), baseline) << c;
    }
  }
}

// The box around a glyph's ink.
struct Box {
  int left, top, right, bottom;  // inclusive
  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
};

Box InkBox(const BitmapFont& f, unsigned char c) {
  // The box starts inside out, so the first inked pixel sets all four edges through min and max. A
  // glyph without ink keeps these values and has a negative size, -8 wide in an 8-pixel font;
  // CellsAndInk is where printable characters are required to have ink.
  Box b{f.width, f.height, -1, -1};
  for (int y = 0; y < f.height; ++y) {
    for (int x = 0; x < f.width; ++x) {
      if (!f.Ink(c, x, y)) continue;
      b = {std::min(b.left, x), std::min(b.top, y), std::max(b.right, x), std::max(b.bottom, y)};
    }
  }
  return b;
}

// Each glyph is the character it stands for, in its place: shapes whose ink lies in a known
// part of the cell.
TEST(BitmapFont, ShapesInTheirPlaces) {
  for (const NamedFont& nf : kFonts) {
    SCOPED_TRACE(nf.name);
    const BitmapFont& f = *nf.font;
    const Box capital = InkBox(f, 'H');
    const Box small = InkBox(f, 'x');
    // Integer division rounds down: rows 5 to 10 would give 7.
    const int middle = (small.top + small.bottom) / 2;  // of the small letters
    struct Shape {
      char c;
      bool (*fits)(const Box& b, const Box& capital, int middle);
    };
    // The limits are set against the boxes of 'H' and 'x' rather than fixed rows, so one table
    // serves fonts of different heights. The lambdas capture nothing, which lets them convert to
    // the plain function pointer in Shape.
    const Shape shapes[] = {
        {'-',
         [](const Box& b, const Box&, int m) {
           return b.height() <= 2 && b.top >= m - 2 && b.bottom <= m + 2 && b.width() > b.height();
         }},
        {'_',
         [](const Box& b, const Box& cap, int) { return b.height() <= 2 && b.top > cap.bottom; }},
        {'|', [](const Box& b, const Box& cap,
                 int) { return b.width() <= 2 && b.height() > cap.height(); }},
        {'.', [](const Box& b, const Box& cap,
                 int) { return b.bottom == cap.bottom && b.height() <= 2; }},
        {'\'', [](const Box& b, const Box& cap,
                  int m) { return b.top == cap.top && b.bottom < m && b.width() <= 2; }},
        {'^', [](const Box& b, const Box& cap,
                 int m) { return b.top <= cap.top + 1 && b.bottom < m + 1 && b.width() >= 3; }},
        {'=', [](const Box& b, const Box&,
                 int m) { return b.top < m && b.bottom > m && b.width() >= 3; }},
    };
    for (const Shape& s : shapes) {
      EXPECT_TRUE(s.fits(InkBox(f, static_cast<unsigned char>(s.c)), capital, middle)) << s.c;
    }
  }
}

// Paper and ink must differ, or a pixel could not show whether it was drawn.
constexpr uint32_t kPaper = 0x102030;
constexpr uint32_t kInk = 0xAAAAAA;

struct Picture {
  int width, height;
  std::vector<uint32_t> pixels;
  Picture(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w * h), kPaper) {}
  // The canvas points into this picture's pixels, so it must not outlive the picture. Its last
  // value, the distance between rows in pixels, equals the width, which at() relies on as well.
  Canvas<uint32_t> canvas() { return {pixels.data(), width, height, static_cast<size_t>(width)}; }
  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
};

TEST(DrawText, InkInItsCellsAndNothingElse) {
  struct Case {
    const char* name;
    int x, y;  // where the text starts, possibly off the canvas
  };
  // Each start is tried with both fonts on a 48 by 40 canvas. From row 30 the 16-row font loses
  // its last six rows, while the 10-row font ends exactly at the edge.
  const Case cases[] = {
      {"inside", 3, 5},
      {"cut on the left", -5, 2},
      {"cut at the bottom", 10, 30},
      {"cut on the right", 40, 0},
      {"cut at the top", 1, -7},
  };
  const std::string text = "Ab?";
  for (const NamedFont& nf : kFonts) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(nf.name) + ", " + c.name);
      const BitmapFont& f = *nf.font;
      Picture pic(48, 40);
      // The returned x lies just past the whole text even where part of it is cut off: three
      // 8-pixel cells from -5 end at 19, and from 40 at 64.
      EXPECT_EQ(DrawText(pic.canvas(), f, c.x, c.y, text, kInk),
                c.x + f.width * static_cast<int>(text.size()));
      for (int y = 0; y < pic.height; ++y) {
        for (int x = 0; x < pic.width; ++x) {
          // Division truncates towards zero, so without the sign test a pixel up to a cell's width
          // left of the text would count as cell 0. Starting at 3 with 8-pixel cells, x = 12 is
          // cell 1, column 1.
          const int cell = x - c.x >= 0 ? (x - c.x) / f.width : -1;
          // The row y - c.y may lie above or below the glyph, so this counts on Ink answering
          // false there.
          const bool ink = cell >= 0 && cell < static_cast<int>(text.size()) &&
                           f.Ink(static_cast<unsigned char>(text[static_cast<size_t>(cell)]),
                                 x - c.x - cell * f.width, y - c.y);
          // An assertion ends the whole test at the first wrong pixel, instead of reporting a
          // failure for each one.
          ASSERT_EQ(pic.at(x, y), ink ? kInk : kPaper) << "at " << x << "," << y;
        }
      }
    }
  }
}

TEST(DrawText, PaletteIndicesAndWholeCells) {
  const BitmapFont& f = host::text::kConsoleFont;
  // The canvas is two cells wide and filled with 9, so the untouched second cell shows that one
  // character stays within its own cell.
  std::vector<uint8_t> indices(static_cast<size_t>(f.width * 2 * f.height), 9);
  const Canvas<uint8_t> canvas{indices.data(), f.width * 2, f.height,
                               static_cast<size_t>(f.width * 2)};
  DrawText(canvas, f, 0, 0, "#", 200);
  Picture pic(f.width, f.height);
  // Unlike DrawText, DrawCell paints the background too: pixels without ink must become 0 and not
  // stay kPaper.
  DrawCell(pic.canvas(), f, 0, 0, '#', kInk, 0);
  for (int y = 0; y < f.height; ++y) {
    for (int x = 0; x < f.width * 2; ++x) {
      const bool ink = f.Ink('#', x, y);
      EXPECT_EQ(indices[static_cast<size_t>(y * f.width * 2 + x)], ink ? 200 : 9);
      // The picture holds a single cell, so reading it further right would leave the row.
      if (x < f.width) {
        EXPECT_EQ(pic.at(x, y), ink ? kInk : 0u);
      }
    }
  }
}

}  // namespace

namespace {

// The VGA text mode's ninth dot: the eighth again for C0h-DFh, blank for the rest, drawn
// with a font whose every glyph (the stand-in for these bytes included) has ink in its
// eighth column on its first row only.
TEST(DrawText, TextModeCellsAreNineDotsTheLineCharactersJoined) {
  std::vector<uint8_t> rows((BitmapFont::kCount + 1) * 2, 0);
  // Each glyph has two one-byte rows. The low bit of the first is the eighth column, and the
  // second stays blank.
  for (size_t g = 0; g <= BitmapFont::kCount; ++g) rows[2 * g] = 0x01;
  const BitmapFont font{8, 2, rows.data()};
  EXPECT_EQ(host::text::kTextModeCellWidth, 9);
  struct Case {
    unsigned char c;
    bool ninth;
  };
  // The values sit on both sides of each end of the joined range: BFh and C0h, DFh and E0h.
  for (const Case& k : {Case{'A', false}, Case{0xB3, false}, Case{0xBF, false}, Case{0xC0, true},
                        Case{0xC4, true}, Case{0xDF, true}, Case{0xE0, false}, Case{0xFF, false}}) {
    SCOPED_TRACE(static_cast<int>(k.c));
    // The filler 7 differs from the ink 1 and the background 0. A nine-dot cell at x = 1 covers
    // columns 1 to 9, leaving columns 0 and 10 to show any overrun.
    std::vector<uint32_t> pixels(12 * 2, 7);
    const Canvas<uint32_t> canvas{pixels.data(), 12, 2, 12};
    host::text::DrawTextModeCell(canvas, font, 1, 0, k.c, 1, 0);
    EXPECT_EQ(pixels[0], 7u) << "left of the cell";
    EXPECT_EQ(pixels[1 + 7], 1u) << "the eighth dot";
    EXPECT_EQ(pixels[1 + 8], k.ninth ? 1u : 0u) << "the ninth dot";
    EXPECT_EQ(pixels[12 + 1 + 8], 0u) << "the ninth dot follows the eighth row by row";
    EXPECT_EQ(pixels[1 + 9], 7u) << "right of the cell";
  }
}

}  // namespace
