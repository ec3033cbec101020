// Sines and cosines of whole degrees in 8.8 fixed point (256 stands for 1.0), and the
// product rule the rotations use.
#pragma once
#include <cstdint>

namespace balls {

extern int16_t SinTable[360];
extern int16_t CosTable[360];

// Fills both tables; once at set-up, the only floating point of the rotations.
void BuildTrigTables();

// t x d in 32 bits, shifted right arithmetically by 8: rounds towards minus infinity.
inline int16_t FixMul(int16_t t, int16_t d) {
  return static_cast<int16_t>((static_cast<int32_t>(t) * d) >> 8);
}

}  // namespace balls
