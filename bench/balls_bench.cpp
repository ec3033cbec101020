// The ball engine's innermost work: one ball picture per size, and one frame's transform
// and sort of the largest formation.
#include <benchmark/benchmark.h>

#include "balls/ball_table.h"
#include "balls/formations.h"
#include "balls/motion.h"
#include "balls/sort.h"
#include "balls/sprites.h"
#include "balls/transform.h"
#include "balls/trig.h"
#include "driver/palette.h"
#include "driver/state.h"
#include "gfx/modex.h"
#include "pc/bios.h"
#include "pc/machine.h"

namespace {

// A depth that selects each size 1..8.
constexpr int16_t kDepthForSize[9] = {0, 800, 700, 600, 450, 300, 200, 50, -1};
// Indexed by size like kDepthForSize; entry 0 goes unused, since the benchmark runs sizes 1 to 8.
constexpr int kPixels[9] = {0, 1, 9, 21, 37, 69, 97, 137, 177};

void BM_DrawBall(benchmark::State& state) {
  pc::Machine machine;
  gfx::ResetProgramState();
  balls::ResetProgramState();
  pc::bios::SetVideoMode(0x13);
  gfx::SetModeX();
  auto size = static_cast<int>(state.range(0));
  int16_t x = 0;
  for (auto _ : state) {
    balls::DrawBall(x, 100, kDepthForSize[size]);
    x = static_cast<int16_t>((x + 1) & 255);  // every phase of x mod 4
  }
  state.SetItemsProcessed(state.iterations());
  // As a rate, the product is divided by the elapsed time: at size 8, 1000 drawings in one second
  // report 177000 pixels/s.
  state.counters["pixels/s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kPixels[size], benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DrawBall)->DenseRange(1, 8);

void BM_TransformAndSort57(benchmark::State& state) {
  pc::Machine machine;
  driver::ResetProgramState();
  driver::ResetPaletteState();
  gfx::ResetProgramState();
  balls::ResetProgramState();
  driver::FastMachine = true;
  // The tables must be filled before the first transform, because its rotations multiply by their
  // entries.
  balls::BuildTrigTables();
  balls::BuildFormation1();
  balls::ScreenOffsetY = 115;
  balls::AngleX = 30;
  balls::AngleY = 50;
  balls::AngleZ = 70;
  int16_t page = 1;
  for (auto _ : state) {
    balls::AnimateAngles();
    balls::TransformBalls(page);
    // TransformBalls has just refilled SortKey and set DrawOrder back to 1..BallCount, so each
    // sort starts from index order and not from the previous frame's result.
    balls::SortBalls(1, balls::BallCount);
    // Swaps 1 and 2, so that both entries of PageRect take turns as in the show.
    page = static_cast<int16_t>(3 - page);
    benchmark::DoNotOptimize(balls::DrawOrder[1]);
  }
  state.SetItemsProcessed(state.iterations());  // frames
}
BENCHMARK(BM_TransformAndSort57);

}  // namespace
