#include "gfx/glyphs.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <utility>
#include <vector>

#include "gfx/modex.h"
#include "gfx/pixels.h"
#include "pc/machine_bus.h"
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
// One PixelRun piece of a glyph's cells at one column phase x mod 4, as the plane words
// they make: offsets from the byte of the glyph's first column and row.
struct WordPiece {
  uint32_t first = 0, pixels = 0;  // cells first.. of the glyph's cells
  std::vector<pc::Vga::PlaneWord> words;
  uint8_t last_map_mask = 0;
  uint16_t highest = 0;
};
struct GlyphCells {
  const uint8_t* pixels = nullptr;
  uint16_t width = 0, height = 0;
  std::vector<OpaqueCell> cells;
  std::array<std::vector<WordPiece>, 4> pieces;
  std::array<bool, 4> pieces_made{};
};
std::array<GlyphCells, GlyphCount + 1> glyph_cells;

void MakePieces(GlyphCells& g, int phase) {
  std::vector<WordPiece>& pieces = g.pieces[static_cast<std::size_t>(phase)];
  pieces.clear();
  // Each byte's word in the piece being made, by offset (-1: none yet).
  std::vector<int32_t> word_of(
      static_cast<std::size_t>((3 + g.width) / 4 + g.height * BytesPerLine));
  for (uint32_t first = 0; first < g.cells.size(); first += PixelRun::kPiece) {
    WordPiece& piece = pieces.emplace_back();
    piece.first = first;
    piece.pixels =
        std::min<uint32_t>(PixelRun::kPiece, static_cast<uint32_t>(g.cells.size()) - first);
    std::fill(word_of.begin(), word_of.end(), -1);
    for (uint32_t k = first; k < first + piece.pixels; ++k) {
      const OpaqueCell& c = g.cells[k];
      const auto offset = static_cast<uint16_t>((phase + c.dx) / 4 + c.dy * BytesPerLine);
      const int shift = 8 * ((phase + c.dx) % 4);
      int32_t& slot = word_of[offset];
      if (slot < 0) {
        slot = static_cast<int32_t>(piece.words.size());
        piece.words.push_back({offset, 0u, 0u});
      }
      pc::Vga::PlaneWord& w = piece.words[static_cast<std::size_t>(slot)];
      w.planes |= 0xFFu << shift;
      w.colour |= uint32_t{c.colour} << shift;
      piece.last_map_mask = static_cast<uint8_t>(1u << ((phase + c.dx) % 4));
      piece.highest = std::max(piece.highest, offset);
    }
  }
}

const GlyphCells& Cells(uint8_t glyph, int phase) {
  const GlyphEntry& e = GlyphTable[glyph];
  GlyphCells& g = glyph_cells[glyph];
  if (g.pixels != e.pixels || g.width != e.width || g.height != e.height) {
    g.pixels = e.pixels;
    g.width = e.width;
    g.height = e.height;
    g.cells.clear();
    g.pieces_made = {};
    const uint8_t* p = e.pixels;
    for (uint16_t dx = 0; p && dx < e.width; ++dx) {
      for (uint16_t dy = 0; dy < e.height; ++dy) {
        const uint8_t colour = *p++;
        if (colour != 0) g.cells.push_back({dx, dy, colour});
      }
    }
  }
  if (!g.pieces_made[static_cast<std::size_t>(phase)]) {
    MakePieces(g, phase);
    g.pieces_made[static_cast<std::size_t>(phase)] = true;
  }
  return g;
}

void DrawGlyph(int16_t x, int16_t y, uint8_t glyph) {
  const GlyphEntry& e = GlyphTable[glyph];
  pc::Charge(kGlyphCall + kGlyphCell * static_cast<uint32_t>(e.width * e.height));
  const GlyphCells& g = Cells(glyph, x & 3);
  // Each piece of pixels as the bus takes it, in plane words where no pixel's offset wraps
  // (a column from 0 up, a glyph ending inside 64 KB): the same as PixelRun's Put and Flush.
  const bool words = x >= 0 && x + g.width <= INT16_MAX;
  const auto base = static_cast<uint16_t>((static_cast<uint16_t>(x) >> 2) +
                                          static_cast<uint16_t>(y) * BytesPerLine);
  for (const WordPiece& piece : g.pieces[x & 3]) {
    if (words && uint32_t{base} + piece.highest < 0x10000 &&
        pc::PutPlaneWords(DrawPage, base, piece.words.data(),
                          static_cast<uint32_t>(piece.words.size()), piece.pixels,
                          piece.last_map_mask, piece.highest))
      continue;
    PixelRun run;
    for (uint32_t k = piece.first; k < piece.first + piece.pixels; ++k) {
      const OpaqueCell& c = g.cells[k];
      run.Put(static_cast<int16_t>(x + c.dx), static_cast<int16_t>(y + c.dy), c.colour);
    }
    run.Flush();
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
