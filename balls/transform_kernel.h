// The balls' rotation and projection, ball by ball the same arithmetic: a run of balls at a
// time at the active level (pc/simd.h), or the plain way.
#pragma once
#include <cstdint>

#include "balls/rotate.h"

namespace balls {

// What every ball of a frame is turned and projected by.
struct TransformFrame {
  Turn x, y, z;  // RotateX, RotateY and RotateZ, in that order
  int16_t centre_x, centre_y, centre_z;
  int16_t distance, offset_x, offset_y;
};

// The model points x[k], y[k], z[k] for k < count: each turned about the centre, then
// (D x v) / (D + z) truncated towards zero, shifted right by 3 and moved by the offset, into
// screen_x[k] and screen_y[k]; the turned z into depth[k], and z + screen y + screen x / 2
// (halved towards zero) into key[k]. Every sum wraps at 16 bits; the divisor D + z is formed
// in 32 bits and kept at least 1.
struct BallColumns {
  const int16_t *x, *y, *z;
  int16_t *screen_x, *screen_y, *depth, *key;
};
void TransformBallRun(const TransformFrame& frame, const BallColumns& balls, uint32_t count);
// The plain way, one ball at a time.
void TransformBallRunPlain(const TransformFrame& frame, const BallColumns& balls, uint32_t count);

}  // namespace balls
