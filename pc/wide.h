// Whether the processor has the 512-bit byte permutes and masked byte operations that the
// mixer's and the scan-out's wide loops use (each keeps a plain loop for other processors).
#pragma once

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VECBALLS_HAVE_WIDE 1
#endif

namespace pc {

inline bool HasWideBytes() {
#ifdef VECBALLS_HAVE_WIDE
  static const bool wide = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi");
  }();
  return wide;
#else
  return false;
#endif
}

}  // namespace pc
