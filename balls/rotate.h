// Rotation of one coordinate pair about the rotation centre, by whole degrees.
#pragma once
#include <cstdint>

#include "balls/trig.h"

namespace balls {

// The angle is non-negative and may exceed 359. Sums wrap at 16 bits.
void RotateX(int16_t angle, int16_t& y, int16_t& z);  // turns +Y towards +Z
void RotateY(int16_t angle, int16_t& x, int16_t& z);  // turns +X towards +Z
void RotateZ(int16_t angle, int16_t& x, int16_t& y);  // turns +X towards +Y

// An angle's cosine and sine as the rotations look them up, for a loop that turns every
// ball by the same angles.
struct Turn {
  int16_t cos = 256, sin = 0;
};
Turn TurnFor(int16_t angle);
// Turns (a, b) about (ca, cb); each product is reduced on its own before the terms are
// added, as the 8.8 code did.
inline void TurnPair(Turn t, int16_t& a, int16_t& b, int16_t ca, int16_t cb) {
  auto da = static_cast<int16_t>(a - ca);
  auto db = static_cast<int16_t>(b - cb);
  a = static_cast<int16_t>(FixMul(t.cos, da) - FixMul(t.sin, db) + ca);
  b = static_cast<int16_t>(FixMul(t.cos, db) + FixMul(t.sin, da) + cb);
}

}  // namespace balls
