// The benchmarks run at the level of wide loops that VECBALLS_SIMD names, as the programs do
// (pc/simd.h), so that each level can be measured on one machine.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "pc/simd.h"

namespace {

const bool kLevelChosen = [] {
  const char* name = std::getenv("VECBALLS_SIMD");
  std::string error;
  if (name && !pc::SetSimdLevel(name, &error)) {
    std::fprintf(stderr, "vecballs_bench: VECBALLS_SIMD=%s\n", error.c_str());
    std::exit(2);
  }
  return true;
}();

}  // namespace
