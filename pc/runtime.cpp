#include "pc/runtime.h"

#include <chrono>

#include "pc/machine.h"

namespace pc {

void Randomize() {
  Machine& m = M();
  uint32_t seed = m.config().seed.value_or(
      static_cast<uint32_t>(std::chrono::system_clock::now().time_since_epoch().count()));
  m.rng().seed(seed);
}

uint32_t Random(uint32_t n) {
  // Multiply-shift keeps draws uniform enough and identical on every host.
  return static_cast<uint32_t>((static_cast<uint64_t>(M().rng()()) * n) >> 32);
}

}  // namespace pc
