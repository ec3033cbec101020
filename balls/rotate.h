// Rotation of one coordinate pair about the rotation centre, by whole degrees.
#pragma once
#include <cstdint>

namespace balls {

// The angle is non-negative and may exceed 359. Sums wrap at 16 bits.
void RotateX(int16_t angle, int16_t& y, int16_t& z);  // turns +Y towards +Z
void RotateY(int16_t angle, int16_t& x, int16_t& z);  // turns +X towards +Z
void RotateZ(int16_t angle, int16_t& x, int16_t& y);  // turns +X towards +Y

}  // namespace balls
