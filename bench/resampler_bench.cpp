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

}  // namespace
