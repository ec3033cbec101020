// The sound path's resampler: one second of the card's 8000 Hz mono to the device's 48000 Hz,
// in the card's 5 ms pieces.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "host/sound/resampler.h"

namespace {

void BM_Resample8000To48000(benchmark::State& state) {
  std::vector<uint8_t> second(8000);
  for (size_t n = 0; n < second.size(); ++n) {
    second[n] =
        static_cast<uint8_t>(128 + std::lround(100 * std::sin(0.7 * static_cast<double>(n))));
  }
  host::Resampler resampler(8000, 48000, 1);
  std::vector<float> out;
  out.reserve(50000);
  for (auto _ : state) {
    out.clear();
    for (size_t at = 0; at < second.size(); at += 40) resampler.Process(&second[at], 40, &out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(second.size()));
}
BENCHMARK(BM_Resample8000To48000)->Unit(benchmark::kMicrosecond);

// What the window does in the show: the Pro's stereo (7936.5 frames a second), its rate
// trimmed by the display lock and the queue's rate control a little at every piece.
void BM_ResampleTrimmedStereo(benchmark::State& state) {
  const double rate = 1e6 / 63 / 2;
  std::vector<uint8_t> second(2 * 7936);
  for (size_t n = 0; n < second.size(); ++n) {
    second[n] =
        static_cast<uint8_t>(128 + std::lround(100 * std::sin(0.35 * static_cast<double>(n))));
  }
  host::Resampler resampler(rate, 48000, 2);
  std::vector<float> out;
  out.reserve(100000);
  int piece = 0;
  for (auto _ : state) {
    out.clear();
    for (size_t at = 0; at + 80 <= second.size(); at += 80) {
      resampler.SetInRate(rate * (1 + 0.001 * std::sin(0.01 * piece++)));
      resampler.Process(&second[at], 40, &out);
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(second.size() / 2));
}
BENCHMARK(BM_ResampleTrimmedStereo)->Unit(benchmark::kMicrosecond);

}  // namespace
