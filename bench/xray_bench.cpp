// The X-ray view's costs while it is open: a snapshot of the machine and the program, and
// the picture drawn from it (the window and the page do both at each retrace they show it).
#include <benchmark/benchmark.h>

#include "host/xray/capture.h"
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

}  // namespace
