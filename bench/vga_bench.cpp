// The VGA model's hot paths: processor writes and reads of the A000h window, a latched
// block copy, and the scan-out of one frame.
#include <benchmark/benchmark.h>

#include "gfx/latch.h"
#include "gfx/modex.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "pc/ports.h"
#include "pc/vga.h"

namespace {

void ModeXMachine(pc::Machine&) {
  gfx::ResetProgramState();
  gfx::SetModeX();
  gfx::SetSplitScreen(400);
}

// Straight into the model, as the machine's memory path calls it.
void BM_VgaWrite(benchmark::State& state) {
  pc::Machine machine;
  ModeXMachine(machine);
  pc::outpw(0x3C4, 0x0502);
  pc::outpw(0x3CE, 0x3C08);
  pc::Vga& vga = machine.vga();
  uint16_t off = 0;
  for (auto _ : state) {
    vga.Write(off, static_cast<uint8_t>(off));
    ++off;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_VgaWrite);

void BM_VgaRead(benchmark::State& state) {
  pc::Machine machine;
  ModeXMachine(machine);
  pc::Vga& vga = machine.vga();
  uint16_t off = 0;
  unsigned sum = 0;
  for (auto _ : state) {
    sum += vga.Read(off);
    ++off;
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_VgaRead);

// Through pokeb, as the program writes: the bus cost and the event check included.
void BM_PokeVideo(benchmark::State& state) {
  pc::Machine machine;
  ModeXMachine(machine);
  uint16_t off = 0;
  for (auto _ : state) {
    pc::pokeb(0xA000, off, static_cast<uint8_t>(off));
    ++off;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PokeVideo);

// 4480 bytes (17920 pixels) through the latches.
void BM_LatchCopyBlock(benchmark::State& state) {
  pc::Machine machine;
  ModeXMachine(machine);
  for (auto _ : state) gfx::LatchCopyBlock(41600, 3200);
  state.SetItemsProcessed(state.iterations() * gfx::kMaskPositions);
}
BENCHMARK(BM_LatchCopyBlock);

void BM_ComposeFrame(benchmark::State& state) {
  pc::Machine machine;
  ModeXMachine(machine);
  pc::Vga& vga = machine.vga();
  for (uint32_t i = 0; i < 65536; ++i)
    for (int p = 0; p < 4; ++p)
      vga.SetPlaneByte(p, static_cast<uint16_t>(i), static_cast<uint8_t>(i * 5 + p));
  pc::Frame frame;
  for (auto _ : state) {
    vga.ComposeFrame(frame);
    benchmark::DoNotOptimize(frame.pixels.data());
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["pixels/s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * pc::Frame::kWidth * pc::Frame::kHeight,
      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ComposeFrame);

}  // namespace
