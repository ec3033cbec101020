#include "gfx/glyphs.h"

#include <utility>
#include <vector>

#include "gfx/pixels.h"
#include "pc/processor.h"

namespace gfx {

std::array<GlyphEntry, GlyphCount + 1> GlyphTable{};
std::array<uint8_t, 256> CharMap{};

namespace {

// Processor cycles (docs/processor_time.md): per character its look-ups and the call; per
// cell of the glyph its fetch, test and loop, and for the font's share of opaque cells
// (about 3 in 10) a pixel call.
constexpr pc::Cycles kGlyphCall = {40, 20};
constexpr pc::Cycles kGlyphCell = {26, 13};

uint16_t Word(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// Walks the records of one set, giving them consecutive glyph numbers.
void LoadRecords(const uint8_t* set, int first, int last) {
  const uint8_t* p = set;
  for (int g = first; g <= last; ++g) {
    GlyphEntry& e = GlyphTable[static_cast<std::size_t>(g)];
    e.width = Word(p);
    e.height = Word(p + 2);
    e.pixels = p + 4;
    p += 4 + static_cast<std::size_t>(e.width) * e.height;
  }
}

// The opaque cells of each glyph in the order the drawing visits them, found once: most
// cells are transparent. A glyph whose record changed is looked at again.
struct OpaqueCell {
  uint16_t dx, dy;
  uint8_t colour;
};
struct GlyphCells {
  const uint8_t* pixels = nullptr;
  uint16_t width = 0, height = 0;
  std::vector<OpaqueCell> cells;
};
std::array<GlyphCells, GlyphCount + 1> glyph_cells;

const std::vector<OpaqueCell>& OpaqueCells(uint8_t glyph) {
  const GlyphEntry& e = GlyphTable[glyph];
  GlyphCells& g = glyph_cells[glyph];
  if (g.pixels != e.pixels || g.width != e.width || g.height != e.height) {
    g.pixels = e.pixels;
    g.width = e.width;
    g.height = e.height;
    g.cells.clear();
    const uint8_t* p = e.pixels;
    for (uint16_t dx = 0; p && dx < e.width; ++dx) {
      for (uint16_t dy = 0; dy < e.height; ++dy) {
        const uint8_t colour = *p++;
        if (colour != 0) g.cells.push_back({dx, dy, colour});
      }
    }
  }
  return g.cells;
}

void DrawGlyph(int16_t x, int16_t y, uint8_t glyph) {
  const GlyphEntry& e = GlyphTable[glyph];
  pc::Charge(kGlyphCall + kGlyphCell * static_cast<uint32_t>(e.width * e.height));
  PixelRun run;
  for (const OpaqueCell& c : OpaqueCells(glyph))
    run.Put(static_cast<int16_t>(x + c.dx), static_cast<int16_t>(y + c.dy), c.colour);
  run.Flush();
}

}  // namespace

void LoadTitleGlyphs() {
  LoadRecords(TitleGlyphSet, TitleLogo, TitleLogo);
}

void LoadFontGlyphs() {
  LoadRecords(FontGlyphSet, FirstFontGlyph, LastFontGlyph);
}

void InitGlyphs() {
  GlyphTable = {};
  LoadTitleGlyphs();
  LoadFontGlyphs();

  CharMap = {};
  for (int i = 1; i <= 26; ++i) {
    CharMap[static_cast<std::size_t>(0x40 + i)] = static_cast<uint8_t>(i + 2);
    CharMap[static_cast<std::size_t>(0x60 + i)] = static_cast<uint8_t>(i + 28);
  }
  for (int i = 1; i <= 10; ++i) {
    CharMap[static_cast<std::size_t>(0x2F + i)] = static_cast<uint8_t>(i + 54);
  }
  constexpr std::pair<uint8_t, uint8_t> kSingles[] = {
      {':', 66}, {';', 67},  {',', 68}, {'.', 69},
      {'#', 70}, {'(', 71},  {')', 72}, {'!', 73},
      {'?', 74}, {'\'', 75}, {'&', 76}, {'/', 77},
      {'@', 78}, {'%', 79},  {'-', 80}, {0xFA, ScriptPicture},
  };
  for (const auto& [code, glyph] : kSingles) CharMap[code] = glyph;
}

void DrawGlyphString(int16_t x, int16_t y, std::string_view s) {
  for (const char c : s) {
    const uint8_t g = static_cast<uint8_t>(c);
    if (g >= GlyphTable.size()) continue;  // no such entry: nothing to read
    DrawGlyph(x, y, g);
    x = static_cast<int16_t>(x + GlyphTable[g].width - 1);
  }
}

void DrawText(int16_t x, int16_t y, std::string_view s) {
  for (const char c : s) {
    const uint8_t g = CharMap[static_cast<uint8_t>(c)];
    if (g == 0) {
      x = static_cast<int16_t>(x + 10);
      continue;
    }
    DrawGlyph(x, y, g);
    x = static_cast<int16_t>(x + GlyphTable[g].width - 2);
  }
}

}  // namespace gfx
