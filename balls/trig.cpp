#include "balls/trig.h"

#include <cmath>
#include <numbers>

#include "pc/processor.h"

namespace balls {

int16_t SinTable[360];
int16_t CosTable[360];

namespace {
// Processor cycles per degree (docs/processor_time.md): a sine and a cosine in floating
// point, emulated in software on a 386 without its coprocessor, on the 486's own unit.
constexpr pc::Cycles kTrigEntry = {9000, 800};
}  // namespace

void BuildTrigTables() {
  pc::Charge(kTrigEntry, 360);
  for (int i = 0; i < 360; ++i) {
    double r = i / 180.0 * std::numbers::pi;
    SinTable[i] = static_cast<int16_t>(std::lround(256.0 * std::sin(r)));
    CosTable[i] = static_cast<int16_t>(std::lround(256.0 * std::cos(r)));
  }
}

}  // namespace balls
