#include "balls/rotate.h"

#include "balls/ball_table.h"
#include "balls/trig.h"

namespace balls {
namespace {

// Each product is reduced on its own before the terms are added, as the 8.8 code did.
void RotatePair(int16_t angle, int16_t& a, int16_t& b, int16_t ca, int16_t cb) {
  int k = angle % 360;
  if (k < 0) k += 360;  // callers keep angles non-negative; never index outside
  int16_t c = CosTable[k];
  int16_t s = SinTable[k];
  auto da = static_cast<int16_t>(a - ca);
  auto db = static_cast<int16_t>(b - cb);
  a = static_cast<int16_t>(FixMul(c, da) - FixMul(s, db) + ca);
  b = static_cast<int16_t>(FixMul(c, db) + FixMul(s, da) + cb);
}

}  // namespace

void RotateX(int16_t angle, int16_t& y, int16_t& z) {
  RotatePair(angle, y, z, CentreY, CentreZ);
}
void RotateY(int16_t angle, int16_t& x, int16_t& z) {
  RotatePair(angle, x, z, CentreX, CentreZ);
}
void RotateZ(int16_t angle, int16_t& x, int16_t& y) {
  RotatePair(angle, x, y, CentreX, CentreY);
}

}  // namespace balls
