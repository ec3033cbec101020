/*
 * Checks the glyph tables that InitGlyphs builds, the pixel data they point to and the two string
 * drawing routines. The data tests go from character code through CharMap to a glyph number, then
 * through GlyphTable to width, height and pixels. Strokes are told from outlines by colour alone,
 * and the outline is worked out again from the strokes around each pixel. The drawing tests build
 * the expected screen in memory from the same tables and compare it with what GetPixel reads back.
 */
#include "gfx/glyphs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "gfx/modex.h"
#include "gfx/pixels.h"
#include "pc/machine.h"

namespace {

using gfx::CharMap;
using gfx::GlyphTable;

uint8_t Pixel(int glyph, int x, int y) {
  const gfx::GlyphEntry& e = GlyphTable[static_cast<std::size_t>(glyph)];
  // Pixels are stored column by column, so x is multiplied by the height. In a glyph 27 high, the
  // pixel at x 2, y 5 is byte 2 * 27 + 5 = 59. The glyph must have pixel data; empty entries hold
  // a null pointer.
  return e.pixels[static_cast<std::size_t>(x * e.height + y)];
}

// Glyph number and record width of every font character.
const std::vector<std::pair<char, int>> kFontWidths = {
    {'A', 15}, {'B', 13}, {'C', 13}, {'D', 14}, {'E', 13}, {'F', 13}, {'G', 14}, {'H', 14},
    {'I', 11}, {'J', 13}, {'K', 14}, {'L', 14}, {'M', 14}, {'N', 14}, {'O', 14}, {'P', 13},
    {'Q', 14}, {'R', 14}, {'S', 12}, {'T', 13}, {'U', 14}, {'V', 14}, {'W', 15}, {'X', 14},
    {'Y', 14}, {'Z', 12}, {'a', 13}, {'b', 15}, {'c', 13}, {'d', 14}, {'e', 13}, {'f', 12},
    {'g', 13}, {'h', 15}, {'i', 11}, {'j', 10}, {'k', 14}, {'l', 11}, {'m', 15}, {'n', 14},
    {'o', 14}, {'p', 14}, {'q', 14}, {'r', 13}, {'s', 12}, {'t', 12}, {'u', 13}, {'v', 15},
    {'w', 15}, {'x', 14}, {'y', 15}, {'z', 12}, {'0', 12}, {'1', 11}, {'2', 11}, {'3', 11},
    {'4', 12}, {'5', 13}, {'6', 12}, {'7', 12}, {'8', 12}, {'9', 11}, {':', 7},  {';', 8},
    {',', 7},  {'.', 7},  {'#', 12}, {'(', 7},  {')', 7},  {'!', 5},  {'?', 12}, {'\'', 5},
    {'&', 13}, {'/', 11}, {'@', 13}, {'%', 12}, {'-', 11},
};

struct BandRange {
  int first, last;
};
BandRange BandOf(int glyph) {
  // Neighbouring glyph numbers fall into different bands: A is glyph 3 and gets 122 to 139, B is 4
  // and gets 162 to 178, C is 5 and gets 103 to 118.
  if (glyph % 3 == 0) return {122, 139};
  if (glyph % 3 == 1) return {162, 178};
  return {103, 118};
}

// The outline every stroke gets, where a pixel borders strokes on several sides the first
// of: above a stroke 13, below 12, left of it 11, right of it 10.
uint8_t OutlineColour(int glyph, int x, int y, bool (*is_stroke)(int, int, int)) {
  const gfx::GlyphEntry& e = GlyphTable[static_cast<std::size_t>(glyph)];
  // Positions outside the glyph count as no stroke. Without the bounds check, y equal to the
  // height would read the top of the next column, and x equal to the width would read past the
  // pixels.
  const auto stroke = [&](int sx, int sy) {
    return sx >= 0 && sy >= 0 && sx < e.width && sy < e.height && is_stroke(glyph, sx, sy);
  };
  if (stroke(x, y + 1)) return 13;
  if (stroke(x, y - 1)) return 12;
  if (stroke(x + 1, y)) return 11;
  if (stroke(x - 1, y)) return 10;
  // A pixel that touches strokes only at a corner stays 0, as do those with no stroke beside them.
  return 0;
}

bool FontStroke(int glyph, int x, int y) {
  const BandRange b = BandOf(glyph);
  const int c = Pixel(glyph, x, y);
  // The outline colours 10 to 13 lie outside all three bands, so the colour alone separates stroke
  // from outline.
  return c >= b.first && c <= b.last;
}

bool ScriptBody(int glyph, int x, int y) {
  const int c = Pixel(glyph, x, y);
  return c >= 106 && c <= 156;
}

class GlyphData : public ::testing::Test {
 protected:
  // The tables are globals and one test below damages them, so they are built again for each test.
  void SetUp() override { gfx::InitGlyphs(); }
  pc::Machine machine_;
};

TEST_F(GlyphData, CharMapMapsEveryCodeAsTabled) {
  std::map<int, int> expected;
  // Capitals take glyphs 3 to 28, small letters 29 to 54, digits 55 to 64 and punctuation 66 to
  // 80. Glyph 65, the second zero, has no character code and is left out.
  for (int i = 0; i < 26; ++i) {
    expected['A' + i] = 3 + i;
    expected['a' + i] = 29 + i;
  }
  for (int i = 0; i < 10; ++i) expected['0' + i] = 55 + i;
  const std::string punct = ":;,.#()!?'&/@%-";
  for (std::size_t i = 0; i < punct.size(); ++i) {
    expected[static_cast<unsigned char>(punct[i])] = 66 + static_cast<int>(i);
  }
  expected[0xFA] = 81;
  // All 256 codes are looked up, so a stray mapping fails as well as a missing one; 0 stands for
  // no glyph, which is also what a space gets.
  for (int code = 0; code < 256; ++code) {
    const auto it = expected.find(code);
    EXPECT_EQ(CharMap[static_cast<std::size_t>(code)], it == expected.end() ? 0 : it->second)
        << "code " << code;
  }
}

TEST_F(GlyphData, InitGlyphsRebuildsTheTablesFromScratch) {
  // The damage goes both ways, with unused entries filled and used ones emptied. A rebuild that
  // merely wrote the used entries would leave '+' and glyph 2 wrong.
  CharMap['+'] = 5;
  CharMap['A'] = 0;
  GlyphTable[2].width = 99;
  GlyphTable[3] = {};
  gfx::InitGlyphs();
  EXPECT_EQ(CharMap['+'], 0);
  EXPECT_EQ(CharMap['A'], 3);
  EXPECT_EQ(GlyphTable[2].width, 0);
  EXPECT_EQ(GlyphTable[3].width, 15);
}

TEST_F(GlyphData, SizesAndLocationsFollowTheStoredRecords) {
  EXPECT_EQ(GlyphTable[1].width, 309);
  EXPECT_EQ(GlyphTable[1].height, 64);
  EXPECT_EQ(GlyphTable[1].pixels, gfx::TitleGlyphSet + 4);
  EXPECT_EQ(gfx::TitleGlyphSetSize, 4u + 309u * 64u);
  EXPECT_EQ(GlyphTable[81].width, 168);
  EXPECT_EQ(GlyphTable[81].height, 49);
  for (const auto& [ch, width] : kFontWidths) {
    const int g = CharMap[static_cast<unsigned char>(ch)];
    EXPECT_EQ(GlyphTable[static_cast<std::size_t>(g)].width, width) << ch;
    EXPECT_EQ(GlyphTable[static_cast<std::size_t>(g)].height, 27) << ch;
  }
  // No character maps to glyph 65, so the loop above cannot reach it.
  EXPECT_EQ(GlyphTable[65].width, 12);
  EXPECT_EQ(GlyphTable[65].height, 27);
  for (int g : {2, 82, 83, 84, 85, 86}) {
    EXPECT_EQ(GlyphTable[static_cast<std::size_t>(g)].width, 0) << g;
    EXPECT_EQ(GlyphTable[static_cast<std::size_t>(g)].pixels, nullptr) << g;
  }
  // The records lie back to back and the last one ends with the set.
  const uint8_t* p = gfx::FontGlyphSet;
  // Each record is a width and a height, two bytes each with the low byte first, followed by width
  // * height pixels. The record of A takes 4 + 15 * 27 = 409 bytes, so the header of B starts at
  // offset 409 and its pixels at 413.
  for (int g = 3; g <= 81; ++g) {
    const gfx::GlyphEntry& e = GlyphTable[static_cast<std::size_t>(g)];
    EXPECT_EQ(e.pixels, p + 4) << g;
    EXPECT_EQ(p[0] | p[1] << 8, e.width) << g;
    EXPECT_EQ(p[2] | p[3] << 8, e.height) << g;
    p += 4 + e.width * e.height;
  }
  EXPECT_EQ(p, gfx::FontGlyphSet + gfx::FontGlyphSetSize);
}

TEST_F(GlyphData, FontGlyphsKeepTheirBordersBandsAndOutlines) {
  for (int g = 3; g <= 80; ++g) {
    SCOPED_TRACE("glyph " + std::to_string(g));
    const gfx::GlyphEntry& e = GlyphTable[static_cast<std::size_t>(g)];
    int strokes = 0;
    for (int x = 0; x < e.width; ++x) {
      for (int y = 0; y < e.height; ++y) {
        const int c = Pixel(g, x, y);
        if (x == 0 || x == e.width - 1 || y > 17) {
          ASSERT_EQ(c, 0) << "at " << x << "," << y;
        }
        if (FontStroke(g, x, y)) {
          ++strokes;
        } else {
          ASSERT_EQ(c, OutlineColour(g, x, y, FontStroke)) << "at " << x << "," << y;
        }
      }
    }
    // A fully blank glyph would pass the border and outline checks, so some strokes are required.
    ASSERT_GT(strokes, 0);
    // The strokes run through consecutive colours of the band: neighbours differ by a step
    // at most, so the ramps flow through the letters as the palette cycles.
    for (int x = 0; x + 1 < e.width; ++x) {
      for (int y = 0; y + 1 < e.height; ++y) {
        const int c = Pixel(g, x, y);
        // Looking only right and down covers each pair of neighbours once. The loops may stop
        // short of the last column and row because those were just shown to be blank.
        if (!FontStroke(g, x, y)) continue;
        if (FontStroke(g, x + 1, y)) {
          EXPECT_LE(std::abs(Pixel(g, x + 1, y) - c), 1) << x << "," << y;
        }
        if (FontStroke(g, x, y + 1)) {
          EXPECT_LE(std::abs(Pixel(g, x, y + 1) - c), 1) << x << "," << y;
        }
      }
    }
  }
}

// First and last rows that hold strokes.
std::pair<int, int> StrokeRows(int glyph) {
  // Both start values lie outside the 27 rows of a font glyph, so a glyph without strokes gives 99
  // and -1 and cannot match a real row.
  int top = 99, bottom = -1;
  const gfx::GlyphEntry& e = GlyphTable[static_cast<std::size_t>(glyph)];
  for (int x = 0; x < e.width; ++x) {
    for (int y = 0; y < e.height; ++y) {
      if (!FontStroke(glyph, x, y)) continue;
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  return {top, bottom};
}

TEST_F(GlyphData, LettersShareBaselineCapHeightAndXHeight) {
  struct Case {
    std::string chars;
    int top, bottom;
  };
  // Strokes start at row 1 at the highest, which leaves row 0 for the outline above them. Those
  // that go below the baseline end at row 16, so their outline fills row 17, the last row the
  // border test allows. A top of -1 means the top is not compared.
  const Case cases[] = {
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", 1, 14},
      {"bdhikl", 1, 14},
      {"acemnorsuvwxz", 4, 14},
      {"gpqy", 4, 16},
      {"j", 1, 16},
      {"()", 1, 16},
      {".:", -1, 14},
  };
  for (const Case& c : cases) {
    for (const char ch : c.chars) {
      const auto [top, bottom] = StrokeRows(CharMap[static_cast<unsigned char>(ch)]);
      if (c.top >= 0) {
        EXPECT_EQ(top, c.top) << ch;
      }
      EXPECT_EQ(bottom, c.bottom) << ch;
    }
  }
  // The second zero is the digit zero in the next band.
  for (int x = 0; x < 12; ++x) {
    for (int y = 0; y < 27; ++y) {
      // The stroke shapes are compared rather than the colours, because glyph 55 uses 162 to 178
      // and glyph 65 uses 103 to 118.
      EXPECT_EQ(FontStroke(55, x, y), FontStroke(65, x, y)) << x << "," << y;
    }
  }
}

TEST_F(GlyphData, PicturesStayInsideTheirBoundsAndColours) {
  struct Case {
    int glyph, last_column, last_row;
    std::vector<std::pair<int, int>> colours;
  };
  const Case cases[] = {
      {gfx::TitleLogo, 303, 54, {{42, 69}, {102, 152}}},
      {gfx::ScriptPicture, 163, 39, {{10, 13}, {106, 156}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("glyph " + std::to_string(c.glyph));
    const gfx::GlyphEntry& e = GlyphTable[c.glyph];
    int drawn = 0;
    for (int x = 0; x < e.width; ++x) {
      for (int y = 0; y < e.height; ++y) {
        const int colour = Pixel(c.glyph, x, y);
        // Colour 0 is the undrawn part of the box, so the bounds and colour ranges apply to the
        // other pixels only.
        if (colour == 0) continue;
        ++drawn;
        ASSERT_TRUE(x >= 1 && x <= c.last_column && y <= c.last_row) << x << "," << y;
        const bool listed = std::any_of(c.colours.begin(), c.colours.end(), [&](auto r) {
          return colour >= r.first && colour <= r.second;
        });
        ASSERT_TRUE(listed) << "colour " << colour << " at " << x << "," << y;
      }
    }
    // A good part of the box is drawn: a picture, not a speck.
    EXPECT_GT(drawn, (c.last_column * c.last_row) / 5);
  }
}

TEST_F(GlyphData, ScriptPictureIsOutlinedLikeTheFont) {
  const gfx::GlyphEntry& e = GlyphTable[gfx::ScriptPicture];
  for (int x = 0; x < e.width; ++x) {
    for (int y = 0; y < e.height; ++y) {
      if (ScriptBody(gfx::ScriptPicture, x, y)) continue;
      ASSERT_EQ(Pixel(gfx::ScriptPicture, x, y),
                OutlineColour(gfx::ScriptPicture, x, y, ScriptBody))
          << x << "," << y;
    }
  }
}

// Drawing on page 0 of the unchained mode, read back through the pixel routines.
class GlyphDrawing : public GlyphData {
 protected:
  // The background must not be 0 or a glyph colour: a routine that wrote the 0 pixels of a glyph
  // would wipe out the 7 and be noticed.
  static constexpr int kBackground = 7;
  // Unchained modes spread pixels over four planes by x modulo 4, so column 6 starts drawing in
  // plane 2 rather than at a byte boundary.
  static constexpr int kX = 6;
  static constexpr int kY = 20;

  void SetUp() override {
    // This override replaces the base version, so the glyph tables are built only if it is called
    // here.
    GlyphData::SetUp();
    gfx::SetModeX();
    gfx::DrawPage = gfx::kPage0;
  }

  void Fill(int w, int h) {
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        gfx::PutPixel(static_cast<int16_t>(x), static_cast<int16_t>(y), kBackground);
      }
    }
  }
};

// dx counts from kX. A is 15 wide, yet DrawText puts the next glyph at 13 and DrawGlyphString at
// 14. A character without a glyph moves the text on by 10, while a glyph number past the table
// takes no room.
struct Placed {
  int glyph, dx;
};
struct DrawCase {
  const char* what;
  bool text;  // DrawText, else DrawGlyphString
  std::string s;
  std::vector<Placed> expected;
};

TEST_F(GlyphDrawing, StringsPlaceTheirGlyphsAndKeepTheBackground) {
  // The byte 0x01 has no glyph as text but is the title logo as a glyph number. In the case with
  // two missing characters the '~' also ends the hex escape; an A straight after \x01 would be
  // read as another hex digit.
  const DrawCase cases[] = {
      {"empty text", true, "", {}},
      {"empty glyph string", false, "", {}},
      {"A then B", true, "AB", {{3, 0}, {4, 13}}},
      {"space then A", true, " A", {{3, 10}}},
      {"plus sign has no glyph", true, "+A", {{3, 10}}},
      {"accented letter has no glyph", true, "\xE9", {}},
      {"two characters without glyphs", true, "\x01~A", {{3, 20}}},
      {"script picture", true, "\xFA", {{81, 0}}},
      {"title logo", false, "\x01", {{1, 0}}},
      {"glyphs 3 and 4", false, "\x03\x04", {{3, 0}, {4, 14}}},
      {"a number past the table is skipped", false, "\x03\xC8\x04", {{3, 0}, {4, 14}}},
      {"later glyph wins where they overlap", true, "WM", {{25, 0}, {15, 13}}},
  };
  constexpr int kW = 320;
  // The largest glyph, 309 by 64, ends before column 315 and row 84 when drawn at 6, 20, so each
  // index into want stays in range.
  constexpr int kH = 90;
  for (const DrawCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The page keeps its pixels from case to case, so the background is laid down again each time.
    Fill(kW, kH);
    if (c.text) {
      gfx::DrawText(kX, kY, c.s);
    } else {
      gfx::DrawGlyphString(kX, kY, c.s);
    }
    std::vector<int> want(kW * kH, kBackground);
    for (const Placed& p : c.expected) {
      const gfx::GlyphEntry& e = GlyphTable[static_cast<std::size_t>(p.glyph)];
      for (int x = 0; x < e.width; ++x) {
        for (int y = 0; y < e.height; ++y) {
          const int colour = Pixel(p.glyph, x, y);
          // Glyphs are laid down in string order and their 0 pixels are skipped, so a later glyph
          // covers an earlier one only where it has colour.
          if (colour != 0) want[static_cast<std::size_t>((kY + y) * kW + kX + p.dx + x)] = colour;
        }
      }
    }
    // The whole area is compared, not just the glyph boxes, so pixels drawn in the wrong place are
    // found too.
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        ASSERT_EQ(gfx::GetPixel(static_cast<int16_t>(x), static_cast<int16_t>(y)),
                  want[static_cast<std::size_t>(y * kW + x)])
            << "at " << x << "," << y;
      }
    }
  }
}

}  // namespace
