#include "gfx/glyphs.h"

#include <utility>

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

void DrawGlyph(int16_t x, int16_t y, const GlyphEntry& e) {
  pc::Charge(kGlyphCall + kGlyphCell * static_cast<uint32_t>(e.width * e.height));
  const uint8_t* p = e.pixels;
  PixelRun run;
  for (int cx = x; cx < x + e.width; ++cx) {
    for (int cy = y; cy < y + e.height; ++cy) {
      const uint8_t colour = *p++;
      if (colour != 0) run.Put(static_cast<int16_t>(cx), static_cast<int16_t>(cy), colour);
    }
  }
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
    const GlyphEntry& e = GlyphTable[g];
    DrawGlyph(x, y, e);
    x = static_cast<int16_t>(x + e.width - 1);
  }
}

void DrawText(int16_t x, int16_t y, std::string_view s) {
  for (const char c : s) {
    const uint8_t g = CharMap[static_cast<uint8_t>(c)];
    if (g == 0) {
      x = static_cast<int16_t>(x + 10);
      continue;
    }
    const GlyphEntry& e = GlyphTable[g];
    DrawGlyph(x, y, e);
    x = static_cast<int16_t>(x + e.width - 2);
  }
}

}  // namespace gfx
