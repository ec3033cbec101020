// A module file of any bytes played through the mixer as the programs run it (in runs, no
// watcher of memory reads), under the sanitizers, with every kernel the processor offers:
// each gives the sound of one sample at a time byte for byte.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

#include "fuzz_util.h"
#include "hostile_play.h"

namespace {

// The mixer's ways to compare with the first: one entry for each kernel there is.
struct Way {
  const char* name;
  hostile::Mixer mixer;
};
constexpr Way kWays[] = {
    {"one sample at a time", hostile::Mixer::kWatched},
    {"runs, the processor's widest kernel", hostile::Mixer::kRuns},
    {"runs, the plain kernel", hostile::Mixer::kPlainRuns},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = fuzz::ScratchDir() + "/FUZZ.MOD";
  fuzz::WriteBytes(path, data, size);
  const auto chunk = static_cast<uint16_t>(300 + size % 1200);
  for (uint8_t type : {uint8_t{3}, uint8_t{4}}) {
    const hostile::PlayResult first = hostile::PlayFile(path, type, 0.1, chunk, kWays[0].mixer);
    for (const Way& way : std::span(kWays).subspan(1)) {
      const hostile::PlayResult r = hostile::PlayFile(path, type, 0.1, chunk, way.mixer);
      if (r.sound_hash != first.sound_hash || r.bytes_played != first.bytes_played) {
        std::fprintf(stderr, "%s: not the sound of %s\n", way.name, kWays[0].name);
      }
      FUZZ_CHECK(r.code == first.code);
      FUZZ_CHECK(r.bytes_played == first.bytes_played);
      FUZZ_CHECK(r.sound_hash == first.sound_hash);
      FUZZ_CHECK(r.stray_positions == 0);
      FUZZ_CHECK(!r.blocks_left);
    }
  }
  return 0;
}
