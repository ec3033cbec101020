#include "balls/trig.h"

#include <cmath>
#include <numbers>

namespace balls {

int16_t SinTable[360];
int16_t CosTable[360];

void BuildTrigTables() {
  for (int i = 0; i < 360; ++i) {
    double r = i / 180.0 * std::numbers::pi;
    SinTable[i] = static_cast<int16_t>(std::lround(256.0 * std::sin(r)));
    CosTable[i] = static_cast<int16_t>(std::lround(256.0 * std::cos(r)));
  }
}

}  // namespace balls
