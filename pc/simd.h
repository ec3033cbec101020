// Which of the wide loops run: the mixer's and the scan-out's kernels are written once
// (Google Highway) and built for every instruction set; the level says which build runs, or
// the plain loops. The best level the processor has, unless the front end chooses another
// (VECBALLS_SIMD, host/launch/settings.h); tests and fuzzers choose one with SetSimdLevel.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

enum class SimdLevel : uint8_t { kPlain, kSse4, kAvx2, kAvx512, kWasm };

std::string_view SimdLevelName(SimdLevel level);
std::optional<SimdLevel> ParseSimdLevel(std::string_view name);
// The levels this processor and this build can run, the plainest first.
std::vector<SimdLevel> AvailableSimdLevels();
// The names of those, best first, comma-separated, for messages.
std::string AvailableSimdLevelNames();

// The level the kernels run at.
SimdLevel ActiveSimdLevel();
// Runs the kernels at that level from now on; false (and nothing changed) when this
// processor or build lacks it.
bool SetSimdLevel(SimdLevel level);
// The same by name: false, with what is wrong and the levels this processor has in
// *error, for an unknown name or a level it lacks.
bool SetSimdLevel(std::string_view name, std::string* error);

// Runs the kernels at a level for as long as it lives, then at the one before (tests and
// fuzzers that compare the levels). A level the processor lacks leaves the level alone:
// check ok().
class ScopedSimdLevel {
 public:
  explicit ScopedSimdLevel(SimdLevel level)
      : before_(ActiveSimdLevel()), ok_(SetSimdLevel(level)) {}
  ~ScopedSimdLevel() { SetSimdLevel(before_); }
  ScopedSimdLevel(const ScopedSimdLevel&) = delete;
  ScopedSimdLevel& operator=(const ScopedSimdLevel&) = delete;
  bool ok() const { return ok_; }

 private:
  SimdLevel before_;
  bool ok_;
};

// For the kernels' dispatch (pc/simd_dispatch.h): the instruction-set target of the active
// level, as Google Highway numbers its targets; 0 for the plain loops. Read on every call
// of a kernel: one load.
namespace simd_detail {
extern int64_t active_target;
}  // namespace simd_detail
inline int64_t ActiveSimdTarget() {
  return simd_detail::active_target;
}

}  // namespace pc
