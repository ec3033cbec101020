#include "pc/simd.h"

#include <hwy/highway.h>
#include <hwy/targets.h>

#include <cstdlib>

namespace pc {

namespace {

constexpr SimdLevel kLevels[] = {SimdLevel::kPlain, SimdLevel::kSse4, SimdLevel::kAvx2,
                                 SimdLevel::kAvx512, SimdLevel::kWasm};

// The target a level runs, where this build has it and the processor too; 0 for none.
int64_t TargetOf(SimdLevel level) {
#if HWY_HAVE_RUNTIME_DISPATCH
  const int64_t have = hwy::SupportedTargets() & HWY_TARGETS;
#else
  const int64_t have = HWY_STATIC_TARGET;
#endif
  int64_t wanted = 0;
  switch (level) {
    case SimdLevel::kPlain:
      return 0;
    case SimdLevel::kSse4:
      wanted = HWY_SSE4;
      break;
    case SimdLevel::kAvx2:
      wanted = HWY_AVX2;
      break;
    case SimdLevel::kAvx512:
      // With the byte permutes where the processor has them.
      wanted = (have & HWY_AVX3_DL) ? HWY_AVX3_DL : HWY_AVX3;
      break;
    case SimdLevel::kWasm:
      wanted = HWY_WASM;
      break;
  }
  return (have & wanted) ? wanted : -1;
}

bool Available(SimdLevel level) {
  return TargetOf(level) >= 0;
}

SimdLevel Best() {
  SimdLevel best = SimdLevel::kPlain;
  for (SimdLevel level : kLevels)
    if (Available(level)) best = level;
  return best;
}

struct Choice {
  SimdLevel level;
  int64_t target;
};

Choice& Chosen() {
  static Choice chosen = [] {
    SimdLevel level = Best();
    if (const char* setting = std::getenv("VECBALLS_SIMD")) {
      const std::optional<SimdLevel> named = ParseSimdLevel(setting);
      if (named && Available(*named)) level = *named;
    }
    return Choice{level, TargetOf(level)};
  }();
  return chosen;
}

}  // namespace

std::string_view SimdLevelName(SimdLevel level) {
  switch (level) {
    case SimdLevel::kPlain:
      return "plain";
    case SimdLevel::kSse4:
      return "sse4";
    case SimdLevel::kAvx2:
      return "avx2";
    case SimdLevel::kAvx512:
      return "avx512";
    case SimdLevel::kWasm:
      return "wasm";
  }
  return "?";
}

std::optional<SimdLevel> ParseSimdLevel(std::string_view name) {
  for (SimdLevel level : kLevels)
    if (SimdLevelName(level) == name) return level;
  return std::nullopt;
}

std::vector<SimdLevel> AvailableSimdLevels() {
  std::vector<SimdLevel> levels;
  for (SimdLevel level : kLevels)
    if (Available(level)) levels.push_back(level);
  return levels;
}

std::string AvailableSimdLevelNames() {
  std::string names;
  const std::vector<SimdLevel> levels = AvailableSimdLevels();
  for (auto it = levels.rbegin(); it != levels.rend(); ++it) {
    if (!names.empty()) names += ", ";
    names += SimdLevelName(*it);
  }
  return names;
}

SimdLevel ActiveSimdLevel() {
  return Chosen().level;
}

bool SetSimdLevel(SimdLevel level) {
  if (!Available(level)) return false;
  Chosen() = Choice{level, TargetOf(level)};
  return true;
}

std::string SimdSettingError() {
  const char* setting = std::getenv("VECBALLS_SIMD");
  if (!setting) return "";
  const std::optional<SimdLevel> named = ParseSimdLevel(setting);
  if (named && Available(*named)) return "";
  return std::string("VECBALLS_SIMD=") + setting +
         (named ? ": this processor lacks it; it has " : ": not a level; this processor has ") +
         AvailableSimdLevelNames();
}

int64_t ActiveSimdTarget() {
  return Chosen().target;
}

}  // namespace pc
