/*
 * Turns coordinate pairs in place about the current centre, using cosines and sines looked up by
 * whole degree.
 */
#include "balls/rotate.h"

#include "balls/ball_table.h"
#include "balls/trig.h"

namespace balls {
Turn TurnFor(int16_t angle) {
  int k = angle % 360;
  // The remainder keeps the dividend's sign: 725 gives 5, but -2 stays -2 and becomes 358 here.
  if (k < 0) k += 360;  // callers keep angles non-negative; never index outside
  return {CosTable[k], SinTable[k]};
}

void RotateX(int16_t angle, int16_t& y, int16_t& z) {
  TurnPair(TurnFor(angle), y, z, CentreY, CentreZ);
}
void RotateY(int16_t angle, int16_t& x, int16_t& z) {
  TurnPair(TurnFor(angle), x, z, CentreX, CentreZ);
}
void RotateZ(int16_t angle, int16_t& x, int16_t& y) {
  TurnPair(TurnFor(angle), x, y, CentreX, CentreY);
}

}  // namespace balls
