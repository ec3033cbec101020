// A module file of any bytes played through the mixer as the programs run it (in runs, no
// watcher of memory reads), under the sanitizers, at every level of its kernels that the
// processor has (pc/simd.h): each gives the sound of one sample at a time byte for byte.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "fuzz_util.h"
#include "hostile_play.h"
#include "pc/simd.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = fuzz::ScratchDir() + "/FUZZ.MOD";
  static const std::vector<pc::SimdLevel> levels = pc::AvailableSimdLevels();
  fuzz::WriteBytes(path, data, size);
  const auto chunk = static_cast<uint16_t>(300 + size % 1200);
  for (uint8_t type : {uint8_t{3}, uint8_t{4}}) {
    const hostile::PlayResult one = hostile::PlayFile(path, type, 0.1, chunk);
    for (pc::SimdLevel level : levels) {
      const pc::ScopedSimdLevel at(level);
      const hostile::PlayResult r =
          hostile::PlayFile(path, type, 0.1, chunk, hostile::Mixer::kRuns);
      if (r.sound_hash != one.sound_hash || r.bytes_played != one.bytes_played) {
        std::fprintf(stderr, "runs at level %s: not the sound of one sample at a time\n",
                     std::string(pc::SimdLevelName(level)).c_str());
      }
      FUZZ_CHECK(r.code == one.code);
      FUZZ_CHECK(r.bytes_played == one.bytes_played);
      FUZZ_CHECK(r.sound_hash == one.sound_hash);
      FUZZ_CHECK(r.stray_positions == 0);
      FUZZ_CHECK(!r.blocks_left);
    }
  }
  return 0;
}
