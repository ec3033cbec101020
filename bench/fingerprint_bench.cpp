// Frames' fingerprints, one frame at a time and a batch at a time (the run's recording
// takes one of every shown frame), at the level VECBALLS_SIMD names.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "host/capture/fingerprint_kernel.h"
#include "host/capture/run_hash.h"

namespace {

std::unique_ptr<pc::Frame> ShowLike() {
  auto f = std::make_unique<pc::Frame>();
  // A blue gradient with a little of everything on it, as the show's frames are.
  for (size_t i = 0; i < f->pixels.size(); ++i)
    f->pixels[i] = i % 7 == 0 ? static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF
                              : static_cast<uint32_t>(i / pc::Frame::kWidth);
  return f;
}

void BM_FrameFingerprint(benchmark::State& state) {
  const auto frame = ShowLike();
  for (auto _ : state) benchmark::DoNotOptimize(host::FrameFingerprint(*frame));
  state.SetItemsProcessed(state.iterations());  // frames
}
BENCHMARK(BM_FrameFingerprint)->Unit(benchmark::kMicrosecond);

void BM_FrameFingerprints(benchmark::State& state) {
  const auto frame = ShowLike();
  const auto count = static_cast<size_t>(state.range(0));
  std::vector<uint64_t> batch(host::kFingerprintBatch * host::kFramePairs);
  for (size_t k = 0; k < count; ++k)
    std::memcpy(batch.data() + k * host::kFramePairs, frame->pixels.data(), sizeof frame->pixels);
  uint64_t out[host::kFingerprintBatch];
  for (auto _ : state) {
    host::FrameFingerprints(batch.data(), count, out);
    benchmark::DoNotOptimize(out[0]);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));  // frames
}
BENCHMARK(BM_FrameFingerprints)->ArgName("frames")->Arg(1)->Arg(8)->Unit(benchmark::kMicrosecond);

}  // namespace
