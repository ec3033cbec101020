// The mixers' inner loop at every level of wide loops the processor has gives the plain
// loop's bytes and end position: steps slow and fast (windows of one to four runs of 16
// bytes, and past what a vector's span of bytes holds), runs shorter than a vector and with a tail,
// the first channel storing and the others adding, and a sample that ends right after the run's
// last position (the wide loop must not read past the limit: the sanitizer build catches a read
// beyond).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "pc/simd.h"
#include "player/mix_kernel.h"

namespace {

TEST(PlayerMixKernel, EveryLevelGivesThePlainBytes) {
  const uint32_t steps[] = {0x001, 0x0C1, 0x100, 0x173, 0x250, 0x350,
                            0x3EF, 0x3F4, 0x3F9, 0x801, 0x2345};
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
          const uint32_t start = static_cast<uint32_t>(rng() % 64) << 8 | fraction;
          // The sample holds exactly the bytes up to the run's last position, or goes on
          // (which lets the wide loop take the last samples in a vector too).
          const uint32_t more = rng() % 2 == 0 ? 0 : 256;
          std::vector<uint8_t> sample(((start + n * step) >> 8) + 1 + more);
          for (uint8_t& b : sample) b = static_cast<uint8_t>(rng());
          // With the room past the run that the wide loop may rewrite as it was.
          std::vector<uint8_t> before(n + player::kRunSlack);
          for (uint8_t& b : before) b = static_cast<uint8_t>(rng());
          for (bool first : {true, false}) {
            SCOPED_TRACE(testing::Message()
                         << "step " << step << " n " << n << " start " << start << " volume "
                         << volume << " first " << first << " more " << more);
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

// The loop's kernel against its plain loop: loops of one byte to longer than a vector's
// window, wrapped many times a run; steps below a byte, whole bytes and beyond the loop's
// length (every step a wrap); positions before the end, past it, and a loop whose end lies
// before its start; the loop's bytes the last ones before the limit.
TEST(PlayerMixKernel, LoopsGoRoundAsThePlainLoopDoes) {
  const int32_t lengths[] = {-3, 0, 1, 2, 11, 16, 17, 32, 48, 49, 64, 65, 120};
  const uint32_t steps[] = {0x001, 0x07F, 0x0C1, 0x100, 0x101, 0x1A0, 0x2F7, 0x3F9, 0x6B5, 0x2345};
  const uint32_t lengths_run[] = {15, 16, 40, 160, 1100, 2500};
  const int volumes[] = {0, 1, 40, 64, 255};
  std::mt19937 rng(5);
  for (pc::SimdLevel level : pc::AvailableSimdLevels()) {
    SCOPED_TRACE(pc::SimdLevelName(level));
    const pc::ScopedSimdLevel at(level);
    for (int32_t length : lengths) {
      // Room for every read a step can make: the loop's bytes, then those past it.
      std::vector<uint8_t> memory(static_cast<size_t>(std::max(length, 1)) + 0x200);
      for (uint8_t& b : memory) b = static_cast<uint8_t>(rng());
      for (uint32_t step : steps) {
        for (uint32_t n : lengths_run) {
          const int volume = volumes[rng() % std::size(volumes)];
          const uint32_t span = static_cast<uint32_t>(std::max(length, 1)) << 8;
          // Inside the loop, at its last fraction, or past its end.
          for (uint32_t start : {static_cast<uint32_t>(rng() % span), span - 1, span + 0x1C0}) {
            std::vector<uint8_t> before(n);
            for (uint8_t& b : before) b = static_cast<uint8_t>(rng());
            for (bool first : {true, false}) {
              SCOPED_TRACE(testing::Message()
                           << "length " << length << " step " << step << " n " << n << " start "
                           << start << " volume " << volume << " first " << first);
              const player::LoopRun run{memory.data(), start, step, length, volume, first};
              std::vector<uint8_t> plain = before, wide = before;
              const uint32_t plain_end = player::AddLoopRunBytewise(run, plain.data(), n);
              const uint32_t wide_end =
                  player::AddLoopRun(run, wide.data(), n, memory.data() + memory.size());
              ASSERT_EQ(wide_end, plain_end);
              ASSERT_EQ(wide, plain);
            }
          }
        }
      }
    }
  }
}

}  // namespace
