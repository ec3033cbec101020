/*
 * Draws a line of text on a large working canvas and returns the smallest rectangle that holds its
 * ink. Each glyph is loaded, thickened if asked, rendered and merged at the pen position, which
 * then moves on. Ink beyond the canvas is dropped, so the text and size must fit it.
 */
#include "raster.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>

#include "picture.h"

namespace glyphart {

namespace {

constexpr int kCanvasW = 2400;
constexpr int kCanvasH = 600;
constexpr int kOriginX = 100;
constexpr int kBaseline = 400;

}  // namespace

Coverage RenderText(const TextStyle& style, const std::string& text) {
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&lib) != 0) Fail("FreeType cannot start");
  if (FT_New_Face(lib, style.font_path.c_str(), 0, &face) != 0) {
    Fail("cannot open font " + style.font_path);
  }
  FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(style.pixel_size));
  // FreeType takes 16.16 fixed point, where 0x10000 is 1. A slant of 0.12 becomes 7864 and moves
  // points right in proportion to their height above the baseline.
  FT_Matrix shear{0x10000, static_cast<FT_Fixed>(std::lround(style.slant * 0x10000)), 0, 0x10000};
  FT_Set_Transform(face, &shear, nullptr);

  std::vector<uint8_t> canvas(static_cast<std::size_t>(kCanvasW * kCanvasH), 0);
  // The pen counts in 64ths of a pixel, so fractions of an advance add up instead of being lost at
  // each letter.
  long pen = kOriginX * 64;
  FT_UInt previous = 0;
  for (const char ch : text) {
    const FT_UInt index = FT_Get_Char_Index(face, static_cast<unsigned char>(ch));
    // Index 0 is the font's missing glyph, so kerning applies only between two real ones.
    if (previous != 0 && index != 0 && FT_HAS_KERNING(face)) {
      FT_Vector k{};
      FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &k);
      pen += k.x;
    }
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING) != 0) Fail("cannot load a glyph");
    FT_GlyphSlot slot = face->glyph;
    // This works on the outline, so it has to come after loading and before rendering.
    if (style.embolden > 0 && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
      FT_Outline_Embolden(&slot->outline, static_cast<FT_Pos>(std::lround(style.embolden * 64)));
    }
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) Fail("cannot render a glyph");
    const FT_Bitmap& bm = slot->bitmap;
    const int ox = static_cast<int>(pen >> 6) + slot->bitmap_left;
    // bitmap_top counts upwards from the baseline while canvas rows count downwards.
    const int oy = kBaseline - slot->bitmap_top;
    for (unsigned r = 0; r < bm.rows; ++r) {
      for (unsigned c = 0; c < bm.width; ++c) {
        const int x = ox + static_cast<int>(c);
        const int y = oy + static_cast<int>(r);
        if (x < 0 || y < 0 || x >= kCanvasW || y >= kCanvasH) continue;
        uint8_t& dst = canvas[static_cast<std::size_t>(y * kCanvasW + x)];
        // Slanted or tightly set letters can overlap; the larger coverage wins, so an empty corner
        // can't erase a neighbour.
        dst = std::max(dst, bm.buffer[static_cast<std::size_t>(r) * std::abs(bm.pitch) + c]);
      }
    }
    pen += slot->advance.x + style.tracking * 64;
    previous = index;
  }
  FT_Done_Face(face);
  FT_Done_FreeType(lib);

  // The box starts inside out, so the first inked pixel sets all four sides. Without ink x1 stays
  // -1, and the result is an empty map.
  int x0 = kCanvasW, y0 = kCanvasH, x1 = -1, y1 = -1;
  for (int y = 0; y < kCanvasH; ++y) {
    for (int x = 0; x < kCanvasW; ++x) {
      if (canvas[static_cast<std::size_t>(y * kCanvasW + x)] == 0) continue;
      x0 = std::min(x0, x);
      x1 = std::max(x1, x);
      y0 = std::min(y0, y);
      y1 = std::max(y1, y);
    }
  }
  Coverage cov;
  if (x1 < 0) return cov;
  cov.width = x1 - x0 + 1;
  cov.height = y1 - y0 + 1;
  cov.alpha.resize(static_cast<std::size_t>(cov.width * cov.height));
  for (int y = 0; y < cov.height; ++y) {
    for (int x = 0; x < cov.width; ++x) {
      cov.alpha[static_cast<std::size_t>(y * cov.width + x)] =
          canvas[static_cast<std::size_t>((y + y0) * kCanvasW + x + x0)];
    }
  }
  return cov;
}

}  // namespace glyphart
