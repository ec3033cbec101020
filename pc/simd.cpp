#include "pc/simd.h"

#include <hwy/detect_targets.h>

#include <initializer_list>

namespace pc {

namespace {

constexpr SimdLevel kLevels[] = {SimdLevel::kPlain, SimdLevel::kSse4, SimdLevel::kAvx2,
                                 SimdLevel::kAvx512, SimdLevel::kWasm};

// The targets this build has that the processor runs: each needs what Highway compiles it
// for (the compiler's check of the processor includes the system's support of the wide
// registers). Asked of the compiler's runtime, not Highway's library, whose start-up
// measures its timer for milliseconds.
// clang before 15 knows neither "f16c" nor "vaes" in __builtin_cpu_supports (the fuzz build's
// clang-14 stops there); every processor with the rest of AVX2 has F16C, and every one with
// the rest of the AVX-512 set below has VAES.
#if defined(__clang__) && __clang_major__ < 15
#define VB_CPU_F16C 1
#define VB_CPU_VAES 1
#else
#define VB_CPU_F16C __builtin_cpu_supports("f16c")
#define VB_CPU_VAES __builtin_cpu_supports("vaes")
#endif

int64_t Runnable() {
#if HWY_ARCH_X86 && (defined(__GNUC__) || defined(__clang__))
  __builtin_cpu_init();
  const auto has = [](std::initializer_list<int> features) {
    for (int f : features)
      if (!f) return false;
    return true;
  };
  int64_t targets = 0;
  const bool sse4 = has({__builtin_cpu_supports("ssse3"), __builtin_cpu_supports("sse4.1"),
                         __builtin_cpu_supports("sse4.2"), __builtin_cpu_supports("pclmul"),
                         __builtin_cpu_supports("aes")});
  const bool avx2 = sse4 && has({__builtin_cpu_supports("avx"), __builtin_cpu_supports("avx2"),
                                 __builtin_cpu_supports("bmi"), __builtin_cpu_supports("bmi2"),
                                 __builtin_cpu_supports("fma"), VB_CPU_F16C});
  const bool avx3 =
      avx2 && has({__builtin_cpu_supports("avx512f"), __builtin_cpu_supports("avx512vl"),
                   __builtin_cpu_supports("avx512dq"), __builtin_cpu_supports("avx512bw")});
  const bool avx3_dl =
      avx3 && has({__builtin_cpu_supports("avx512vnni"), __builtin_cpu_supports("vpclmulqdq"),
                   __builtin_cpu_supports("avx512vbmi"), __builtin_cpu_supports("avx512vbmi2"),
                   VB_CPU_VAES, __builtin_cpu_supports("avx512vpopcntdq"),
                   __builtin_cpu_supports("avx512bitalg"), __builtin_cpu_supports("gfni")});
  if (sse4) targets |= HWY_SSE4;
  if (avx2) targets |= HWY_AVX2;
  if (avx3) targets |= HWY_AVX3;
  if (avx3_dl) targets |= HWY_AVX3_DL;
  return targets & HWY_TARGETS;
#else
  return HWY_STATIC_TARGET;
#endif
}

// The target a level runs, where this build has it and the processor too; 0 for none.
int64_t TargetOf(SimdLevel level) {
  static const int64_t have = Runnable();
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
  static Choice chosen{Best(), TargetOf(Best())};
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
  simd_detail::active_target = Chosen().target;
  return true;
}

bool SetSimdLevel(std::string_view name, std::string* error) {
  const std::optional<SimdLevel> named = ParseSimdLevel(name);
  if (named && SetSimdLevel(*named)) return true;
  *error = std::string(name) +
           (named ? ": this processor lacks it; it has " : ": not a level; this processor has ") +
           AvailableSimdLevelNames();
  return false;
}

namespace simd_detail {
int64_t active_target = Chosen().target;
}  // namespace simd_detail

}  // namespace pc
