// The ball glyphs the formations are spelt with: letters, and the digits of the telephone
// number that formations 2 and 3 show.
#pragma once
#include <cstdint>
#include <span>

namespace balls {

// A ball of a glyph: model X relative to the glyph's left edge, and model Y.
struct GlyphBall {
  int16_t dx, y;
};

struct BallGlyph {
  int16_t width;
  std::span<const GlyphBall> balls;  // in loading order: a formation's last ball fixes its centre
};

extern const BallGlyph kGlyphA, kGlyphI, kGlyphN, kGlyphS, kGlyphT;

// The glyph of a decimal digit '0'..'9'; any other character has no balls.
const BallGlyph& DigitGlyph(char digit);

// Formations 2 and 3: the area code and the subscriber number. The area code is one set
// aside for drama, so the number belongs to nobody.
inline constexpr char kAreaCode[] = "01632";
inline constexpr char kSubscriberNumber[] = "96047";

}  // namespace balls
