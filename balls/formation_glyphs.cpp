/*
 * Holds the letter and digit shapes as constant ball lists and looks digits up by character. The
 * formation builders append a glyph's balls to the ball table in listed order, adding the left
 * edge to dx, and scale X and Y by 8/5 afterwards. List order therefore matters as well as
 * position. The fullest formation, the long word, loads 57 balls of the 100 the table holds.
 */
#include "balls/formation_glyphs.h"

namespace balls {
namespace {

// The last entry counts when A ends the word: at left 640 it gives X 760, scaled 1216, so CentreX
// is 608 and ScreenOffsetX 74.
constexpr GlyphBall kBallsA[] = {{0, 260},  {20, 210}, {60, 210},  {38, 155},
                                 {60, 100}, {82, 155}, {100, 210}, {120, 260}};
constexpr GlyphBall kBallsI[] = {{0, 100}, {0, 155}, {0, 210}, {0, 260}};
constexpr GlyphBall kBallsN[] = {{0, 260},  {0, 210},   {0, 150},   {0, 100},   {50, 160},
                                 {70, 200}, {120, 260}, {120, 210}, {120, 150}, {120, 100}};
constexpr GlyphBall kBallsS[] = {{0, 260}, {50, 260}, {80, 210}, {40, 180},
                                 {0, 150}, {30, 100}, {80, 100}};
constexpr GlyphBall kBallsT[] = {{0, 100}, {50, 100}, {100, 100}, {50, 150}, {50, 210}, {50, 260}};

constexpr GlyphBall kBalls0[] = {{30, 100}, {90, 100},  {0, 150},  {120, 150},
                                 {0, 210},  {120, 210}, {30, 260}, {90, 260}};
// Ends at dx 0, not at the right edge. Closing the area code at left 790, it gives scaled X 1264
// and CentreX 632; ending on {90, 260} would give 704.
constexpr GlyphBall kBalls2[] = {{0, 260},  {45, 260}, {90, 260}, {30, 205},
                                 {75, 160}, {50, 105}, {0, 120}};
constexpr GlyphBall kBalls4[] = {{0, 190}, {40, 140}, {80, 100}, {60, 200}, {120, 200}, {60, 260}};
constexpr GlyphBall kBalls7[] = {{0, 100}, {40, 100}, {80, 100}, {80, 150}, {45, 205}, {20, 260}};
constexpr GlyphBall kBalls8[] = {{30, 100},  {80, 100}, {0, 142},  {110, 142}, {0, 215},
                                 {110, 215}, {30, 260}, {80, 260}, {30, 180},  {80, 180}};

// The remaining digits in the same style: rows 100..260, at most 10 balls, about 50 to 60
// units between neighbours.
constexpr GlyphBall kBalls1[] = {{0, 140}, {30, 110}, {60, 100}, {60, 155}, {60, 210}, {60, 260}};
constexpr GlyphBall kBalls3[] = {{0, 110},  {45, 100}, {90, 130}, {45, 175},
                                 {90, 220}, {45, 260}, {0, 250}};
constexpr GlyphBall kBalls5[] = {{85, 100}, {40, 100}, {0, 105},  {0, 155}, {45, 150},
                                 {90, 185}, {85, 235}, {40, 260}, {0, 250}};
constexpr GlyphBall kBalls6[] = {{90, 105}, {40, 105},  {5, 155},  {0, 215}, {35, 260},
                                 {85, 255}, {100, 210}, {60, 175}, {15, 185}};
constexpr GlyphBall kBalls9[] = {{10, 255}, {60, 255}, {95, 205}, {100, 145}, {65, 100},
                                 {15, 105}, {0, 150},  {40, 185}, {85, 175}};

// Position in the array is the digit's value. Each width sets where the next digit starts: a 1 at
// left 300 puts its successor at 300 + 60 + 80 = 440.
constexpr BallGlyph kDigits[10] = {{120, kBalls0}, {60, kBalls1}, {90, kBalls2},  {90, kBalls3},
                                   {120, kBalls4}, {90, kBalls5}, {100, kBalls6}, {80, kBalls7},
                                   {110, kBalls8}, {100, kBalls9}};
// Adds no balls, yet AppendDigits still moves on by its 80-unit gap.
constexpr BallGlyph kNoGlyph = {0, {}};

}  // namespace

const BallGlyph kGlyphA = {120, kBallsA};
const BallGlyph kGlyphI = {0, kBallsI};
const BallGlyph kGlyphN = {120, kBallsN};
const BallGlyph kGlyphS = {80, kBallsS};
const BallGlyph kGlyphT = {100, kBallsT};

const BallGlyph& DigitGlyph(char digit) {
  if (digit < '0' || digit > '9') return kNoGlyph;
  return kDigits[digit - '0'];
}

}  // namespace balls
