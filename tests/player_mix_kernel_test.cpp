// The mixers' inner loop at every level of wide loops the processor has gives the plain
// loop's bytes and end position: steps slow and fast (past what a vector's span of bytes
// holds), runs shorter than a vector and with a tail, the first channel storing and the
// others adding, and a sample that ends right after the run's last position (the wide loop
// must not read past the limit: the sanitizer build catches a read beyond).
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "pc/simd.h"
#include "player/mix_kernel.h"

namespace {

TEST(PlayerMixKernel, EveryLevelGivesThePlainBytes) {
  const uint32_t steps[] = {0x001, 0x0C1, 0x100, 0x173, 0x3F4, 0x3F9, 0x801, 0x2345};
  const uint32_t lengths[] = {1, 7, 8, 15, 16, 17, 31, 33, 64, 1000};
  const uint8_t fractions[] = {0x00, 0xF0};
  const int volumes[] = {1, 40, 64, 255};
  std::mt19937 rng(23);
  for (pc::SimdLevel level : pc::AvailableSimdLevels()) {
    SCOPED_TRACE(pc::SimdLevelName(level));
    const pc::ScopedSimdLevel at(level);
    for (uint32_t step : steps) {
      for (uint32_t n : lengths) {
        for (uint8_t fraction : fractions) {
          const int volume = volumes[rng() % std::size(volumes)];
          const uint32_t start = (rng() % 64) << 8 | fraction;
          // The sample holds exactly the bytes up to the run's last position.
          std::vector<uint8_t> sample(((start + n * step) >> 8) + 1);
          for (uint8_t& b : sample) b = static_cast<uint8_t>(rng());
          std::vector<uint8_t> before(n);
          for (uint8_t& b : before) b = static_cast<uint8_t>(rng());
          for (bool first : {true, false}) {
            SCOPED_TRACE(testing::Message() << "step " << step << " n " << n << " start " << start
                                            << " volume " << volume << " first " << first);
            const player::ChannelRun run{sample.data(), start, step, volume, first};
            std::vector<uint8_t> plain = before, wide = before;
            const uint32_t plain_end = player::AddChannelRunBytewise(run, plain.data(), n);
            const uint32_t wide_end =
                player::AddChannelRun(run, wide.data(), n, sample.data() + sample.size());
            EXPECT_EQ(wide_end, plain_end);
            EXPECT_EQ(wide, plain);
          }
        }
      }
    }
  }
}

}  // namespace
