// Multi-coloured bitmap glyphs with transparency (colour 0), and strings drawn with them
// pixel by pixel onto the page named by DrawPage.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace gfx {

// Stored glyph records, back to back: width and height as little-endian 16-bit words, then
// width x height colour bytes column by column (each column top to bottom).
extern const uint8_t TitleGlyphSet[];  // glyph 1
extern const std::size_t TitleGlyphSetSize;
extern const uint8_t FontGlyphSet[];  // glyphs 3..81
extern const std::size_t FontGlyphSetSize;

constexpr uint8_t TitleLogo = 1;
constexpr uint8_t ScriptPicture = 81;
constexpr uint8_t FirstFontGlyph = 3;
constexpr uint8_t LastFontGlyph = 81;
constexpr int GlyphCount = 86;

struct GlyphEntry {
  uint16_t width = 0;
  uint16_t height = 0;
  const uint8_t* pixels = nullptr;  // the glyph's first pixel byte
};

// Entries 1..GlyphCount; entry 0 does not exist and entries 2 and 82..86 stay empty.
extern std::array<GlyphEntry, GlyphCount + 1> GlyphTable;
// Glyph number of every character code; 0: no glyph.
extern std::array<uint8_t, 256> CharMap;

// Fills GlyphTable and CharMap from scratch; run once before the program's own code.
void InitGlyphs();
void LoadTitleGlyphs();
void LoadFontGlyphs();

// Each byte is a glyph number; the next glyph starts on the previous one's last column.
void DrawGlyphString(int16_t x, int16_t y, std::string_view s);
// Characters through CharMap; the next glyph overlaps the previous one's last two columns,
// and a character without a glyph advances 10 and draws nothing.
void DrawText(int16_t x, int16_t y, std::string_view s);

}  // namespace gfx
