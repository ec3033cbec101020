// The language runtime's random generator: seeded once from the clock (or from the seed the
// front end fixes), uniform draws below n.
#pragma once
#include <cstdint>

namespace pc {

void Randomize();
// A uniform integer in 0..n-1; 0 when n is 0.
uint32_t Random(uint32_t n);

}  // namespace pc
