// The X-ray view's costs while it is open: a snapshot of the machine and the program, the
// picture drawn from it (the window and the page do both for each picture they show), and
// the window's fitting of it to a laptop's screen.
#include <benchmark/benchmark.h>

#include <vector>

#include "host/xray/capture.h"
#include "host/xray/fit.h"
#include "host/xray/render.h"
#include "pc/machine.h"

namespace {

void FillVideoMemory(pc::Machine& m) {
  uint32_t x = 12345;
  for (int plane = 0; plane < 4; ++plane) {
    for (uint32_t offset = 0; offset < 65536; ++offset) {
      x = x * 1103515245u + 12345u;
      m.vga().SetPlaneByte(plane, static_cast<uint16_t>(offset), static_cast<uint8_t>(x >> 24));
    }
  }
}

void BM_XraySnapshot(benchmark::State& state) {
  pc::Machine m;
  FillVideoMemory(m);
  host::xray::Recorder recorder;
  for (auto _ : state) benchmark::DoNotOptimize(recorder.Take(m));
}
BENCHMARK(BM_XraySnapshot)->Unit(benchmark::kMicrosecond);

void BM_XrayRender(benchmark::State& state) {
  pc::Machine m;
  FillVideoMemory(m);
  const host::xray::Snapshot snapshot = host::xray::Recorder().Take(m);
  for (auto _ : state) benchmark::DoNotOptimize(host::xray::Render(snapshot));
}
BENCHMARK(BM_XrayRender)->Unit(benchmark::kMicrosecond);

// Averaged down to the room a 1366x768 screen leaves beside a 320x240 picture.
void BM_XrayFit(benchmark::State& state) {
  pc::Machine m;
  FillVideoMemory(m);
  const host::xray::Picture picture = host::xray::Render(host::xray::Recorder().Take(m));
  const host::xray::Fit fit = host::xray::FitView(picture.width(), picture.height(), 1046, 768);
  std::vector<uint32_t> out(static_cast<size_t>(fit.width) * fit.height);
  for (auto _ : state) {
    host::xray::DrawFitted(picture, fit, out.data(), static_cast<size_t>(fit.width));
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_XrayFit)->Unit(benchmark::kMicrosecond);

}  // namespace
