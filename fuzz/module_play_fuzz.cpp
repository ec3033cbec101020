// A module file of any bytes through the loader and a few ticks of the show's music, on a
// mono card and on a Pro: no crash, no read outside the module's blocks, every block freed.
#include <cstddef>
#include <cstdint>

#include "fuzz_util.h"
#include "hostile_play.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = fuzz::ScratchDir() + "/FUZZ.MOD";
  fuzz::WriteBytes(path, data, size);
  // The frame loop adapts its mix count to the frame rate: vary it with the input.
  const auto chunk = static_cast<uint16_t>(300 + size % 1200);
  for (uint8_t type : {uint8_t{3}, uint8_t{4}}) {
    // A tenth of a second: five ticks at the default speed, after the first large mix.
    const hostile::PlayResult r = hostile::PlayFile(path, type, 0.1, chunk);
    // The file is there, so only a lack of memory can stop the load.
    FUZZ_CHECK(r.code == 0 || r.code == 2);
    FUZZ_CHECK(r.stray_reads == 0);
    FUZZ_CHECK(r.stray_positions == 0);
    FUZZ_CHECK(!r.blocks_left);
    if (r.code == 0) FUZZ_CHECK(r.bytes_played > 0);
  }
  return 0;
}
