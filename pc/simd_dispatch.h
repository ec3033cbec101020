// The dispatch of a kernel written once with Google Highway: in the kernel's file, after
// the per-target builds (hwy/foreach_target.h) and inside HWY_ONCE,
//   VECBALLS_SIMD_PICK(FnType, Kernel, pc::ActiveSimdTarget())
// is the build of Kernel for the active level, or nullptr for the plain loop.
#pragma once
#include <hwy/highway.h>

#include <cstdint>

#include "pc/simd.h"

#if HWY_TARGETS & HWY_AVX3_DL
#define VECBALLS_SIMD_CASE_AVX3_DL(FN) \
  case HWY_AVX3_DL:                    \
    return &N_AVX3_DL::FN;
#else
#define VECBALLS_SIMD_CASE_AVX3_DL(FN)
#endif
#if HWY_TARGETS & HWY_AVX3
#define VECBALLS_SIMD_CASE_AVX3(FN) \
  case HWY_AVX3:                    \
    return &N_AVX3::FN;
#else
#define VECBALLS_SIMD_CASE_AVX3(FN)
#endif
#if HWY_TARGETS & HWY_AVX2
#define VECBALLS_SIMD_CASE_AVX2(FN) \
  case HWY_AVX2:                    \
    return &N_AVX2::FN;
#else
#define VECBALLS_SIMD_CASE_AVX2(FN)
#endif
#if HWY_TARGETS & HWY_SSE4
#define VECBALLS_SIMD_CASE_SSE4(FN) \
  case HWY_SSE4:                    \
    return &N_SSE4::FN;
#else
#define VECBALLS_SIMD_CASE_SSE4(FN)
#endif
#if HWY_TARGETS & HWY_WASM
#define VECBALLS_SIMD_CASE_WASM(FN) \
  case HWY_WASM:                    \
    return &N_WASM::FN;
#else
#define VECBALLS_SIMD_CASE_WASM(FN)
#endif

// Laid out by hand: the cases expand to statements, which clang-format cannot see.
// clang-format off
#define VECBALLS_SIMD_PICK(TYPE, FN, TARGET) \
  [](int64_t target) -> TYPE {               \
    switch (target) {                        \
      VECBALLS_SIMD_CASE_AVX3_DL(FN)         \
      VECBALLS_SIMD_CASE_AVX3(FN)            \
      VECBALLS_SIMD_CASE_AVX2(FN)            \
      VECBALLS_SIMD_CASE_SSE4(FN)            \
      VECBALLS_SIMD_CASE_WASM(FN)            \
      default:                               \
        return nullptr;                      \
    }                                        \
  }(TARGET)
// clang-format on
