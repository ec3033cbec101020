#include "text_fonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "host/capture/output_file.h"
#include "picture.h"

namespace glyphart {

namespace {

struct CellFont {
  const char* file;      // in the output folder
  const char* variable;  // the host::text::BitmapFont it defines
  const char* source;    // the font it is drawn from, and its name
  const char* source_name;
  int width, height;  // of a cell
  int baseline;       // row of the baseline from the top of the cell
  int pixel_width, pixel_height;
  // The outline widened by a pixel across, where the glyph still fits its cell: the
  // two-pixel vertical strokes a text screen's cells are drawn with.
  bool widen;
};

// The text screen from DejaVu Sans Mono; the labels from X's fixed 6x10, drawn for that size
// (an outline font hinted down to it loses letters: V as Y, M as a block).
constexpr const char* kMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
constexpr const char* kFixed = "/usr/share/fonts/X11/misc/6x10.pcf.gz";
constexpr CellFont kConsole{
    "console_font.cpp", "kConsoleFont", kMono, "DejaVu Sans Mono", 8, 16, 12, 14, 14, true};
constexpr CellFont kLabel{
    "label_font.cpp", "kLabelFont", kFixed, "X misc-fixed 6x10", 6, 10, 8, 6, 10, false};

// The labels' few characters drawn here instead: the fixed font's dots are plus signs below
// the baseline (a tracker's empty cells, "....", read as "++++"), its bar no taller than a
// capital and its equals sign above the small letters' middle.
struct DrawnGlyph {
  char c;
  std::array<const char*, 10> rows;
};
constexpr DrawnGlyph kLabelGlyphs[] = {
    {'.',
     {"......", "......", "......", "......", "......", "......", "..##..", "..##..", "......",
      "......"}},
    {':',
     {"......", "......", "......", "..##..", "..##..", "......", "..##..", "..##..", "......",
      "......"}},
    {'|',
     {"..#...", "..#...", "..#...", "..#...", "..#...", "..#...", "..#...", "..#...", "..#...",
      "..#..."}},
    {'=',
     {"......", "......", "......", "......", "#####.", "......", "#####.", "......", "......",
      "......"}},
};

std::vector<uint8_t> DrawnRows(const DrawnGlyph& g) {
  std::vector<uint8_t> rows;
  for (const char* row : g.rows) {
    uint8_t bits = 0;
    for (int x = 0; row[x] != 0; ++x) bits |= row[x] == '#' ? static_cast<uint8_t>(0x80 >> x) : 0;
    rows.push_back(bits);
  }
  return rows;
}

// Printable ASCII, then the stand-in for every other byte: a filled square (U+25A0).
constexpr int kFirst = 0x20;
constexpr int kCount = 0x7F - kFirst;
constexpr unsigned kStandIn = 0x25A0;
constexpr FT_Pos kOnePixel = 64;  // in FreeType's 26.6 fixed point

// One glyph as cell rows, the leftmost pixel in the top bit of a row's byte.
std::vector<uint8_t> DrawCell(FT_Face face, const CellFont& f, unsigned code) {
  // The font's own hinting for black-and-white pixels: clean strokes at these sizes.
  if (FT_Load_Char(face, code, FT_LOAD_TARGET_MONO) != 0 ||
      (f.widen && FT_Outline_EmboldenXY(&face->glyph->outline, kOnePixel, 0) != 0) ||
      FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO) != 0) {
    Fail("cannot draw character " + std::to_string(code));
  }
  const FT_GlyphSlot slot = face->glyph;
  const FT_Bitmap& bm = slot->bitmap;
  const int w = static_cast<int>(bm.width);
  const int h = static_cast<int>(bm.rows);
  std::vector<std::vector<bool>> ink(static_cast<size_t>(h), std::vector<bool>(w, false));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      ink[static_cast<size_t>(y)][static_cast<size_t>(x)] =
          ((bm.buffer[y * bm.pitch + x / 8] >> (7 - x % 8)) & 1) != 0;
    }
  }
  // The advance box centred in the cell, the bitmap placed on the baseline in it.
  int x0 = (f.width * 64 - static_cast<int>(slot->advance.x)) / 128 + slot->bitmap_left;
  int y0 = f.baseline - slot->bitmap_top;
  // Ink that would fall outside the cell moves in; a widened glyph too wide for the cell is
  // drawn narrow; ink larger than the cell is a fault.
  int left = w, right = -1, top = h, bottom = -1;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (!ink[static_cast<size_t>(y)][static_cast<size_t>(x)]) continue;
      left = std::min(left, x), right = std::max(right, x);
      top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  std::vector<uint8_t> rows(static_cast<size_t>(f.height), 0);
  if (right < 0) return rows;
  if (right - left >= f.width || bottom - top >= f.height) {
    if (f.widen) {
      CellFont narrow = f;
      narrow.widen = false;
      return DrawCell(face, narrow, code);
    }
    Fail("character " + std::to_string(code) + " does not fit its cell");
  }
  x0 = std::min(std::max(x0, -left), f.width - 1 - right);
  y0 = std::min(std::max(y0, -top), f.height - 1 - bottom);
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) {
      if (ink[static_cast<size_t>(y)][static_cast<size_t>(x)]) {
        rows[static_cast<size_t>(y + y0)] |= static_cast<uint8_t>(0x80 >> (x + x0));
      }
    }
  }
  return rows;
}

std::string Hex(unsigned v) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", v);
  return text;
}

std::string Source(FT_Face face, const CellFont& f) {
  std::string out;
  out += "// Generated by tools/glyphart (" + std::string(f.source_name) + ", " +
         std::to_string(f.width) + "x" + std::to_string(f.height) +
         " cells); regenerate, do not edit.\n";
  out += "// One byte a row, the leftmost pixel in the top bit; printable ASCII, then the\n";
  out += "// stand-in for every other character.\n";
  out += "// clang-format off\n#include \"host/text/bitmap_font.h\"\n\nnamespace host::text {\n\n";
  out += "namespace {\n\nconst uint8_t kRows[] = {\n";
  for (int i = 0; i <= kCount; ++i) {
    const unsigned code = i < kCount ? static_cast<unsigned>(kFirst + i) : kStandIn;
    out +=
        "// " + (i < kCount ? Hex(code) + " '" + static_cast<char>(code) + "'" : "stand-in") + "\n";
    std::vector<uint8_t> cell = DrawCell(face, f, code);
    if (std::string_view(f.variable) == kLabel.variable) {
      for (const DrawnGlyph& g : kLabelGlyphs) {
        if (code == static_cast<unsigned char>(g.c)) cell = DrawnRows(g);
      }
    }
    for (uint8_t row : cell) {
      out += Hex(row) + ",  // ";
      for (int x = 0; x < f.width; ++x) out += (row & (0x80 >> x)) ? '#' : '.';
      out += "\n";
    }
  }
  out += "};\n\n}  // namespace\n\n";
  out += "const BitmapFont " + std::string(f.variable) + "{" + std::to_string(f.width) + ", " +
         std::to_string(f.height) + ", kRows};\n\n}  // namespace host::text\n";
  return out;
}

void Write(const std::string& path, const std::string& text) {
  host::OutputFile file;
  if (!file.Open(path) || !file.Write(text.data(), text.size()) || !file.Commit()) {
    Fail(file.error());
  }
}

}  // namespace

void WriteTextFonts(const std::string& dir) {
  FT_Library lib = nullptr;
  if (FT_Init_FreeType(&lib) != 0) Fail("FreeType cannot start");
  for (const CellFont& f : {kConsole, kLabel}) {
    FT_Face face = nullptr;
    if (FT_New_Face(lib, f.source, 0, &face) != 0)
      Fail(std::string("cannot open font ") + f.source);
    if (FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(f.pixel_width),
                           static_cast<FT_UInt>(f.pixel_height)) != 0) {
      Fail(std::string("no ") + std::to_string(f.pixel_width) + "x" +
           std::to_string(f.pixel_height) + " size in " + f.source);
    }
    Write(dir + "/" + f.file, Source(face, f));
    FT_Done_Face(face);
  }
  FT_Done_FreeType(lib);
}

}  // namespace glyphart
