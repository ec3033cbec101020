// The module player's work: the mixers per output sample, mono and stereo, on the shipped
// module and in mono on one whose channels go round loops of a few bytes, against a
// memory-bound copy of as many bytes, and the loading of a large module.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "player/mixer.h"
#include "player/module.h"
#include "player/state.h"

namespace {

std::string BinaryDir() {
  std::error_code ec;
  return std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().string();
}

// The card types: 3 plays mono (DSP 2.01), 4 is a Pro and plays stereo.
pc::MachineConfig WithCard(uint8_t type) {
  pc::MachineConfig config;
  config.card = pc::BlasterSettings{0x220, 7, 1, type};
  return config;
}

bool Load(const std::string& path) {
  player::ResetProgramState();
  player::InitPlayerDefaults();
  player::DspPort = 0x22C;
  return player::LoadModule(path, 8000) == player::kLoadOk;
}

// Mixes the module in chunks of a frame's worth, starting the half over when it is full.
void Mix(benchmark::State& state, uint8_t card_type, void (*mix)(uint16_t),
         const std::string& path) {
  pc::Machine machine(WithCard(card_type));
  if (!Load(path)) {
    state.SkipWithError("the module did not load");
    return;
  }
  const uint16_t start = player::MixPos;
  const uint32_t mixed_before = player::SamplesMixed;
  for (auto _ : state) {
    mix(600);
    if (player::HalfReady) {
      player::HalfReady = 0;
      player::MixPos = start;
    }
  }
  state.SetItemsProcessed(player::SamplesMixed - mixed_before);  // output samples (pairs)
}

void BM_MixMono(benchmark::State& state) {
  Mix(state, 3, player::MixMono, BinaryDir() + "/vecballs.MOD");
}
BENCHMARK(BM_MixMono);

void BM_MixStereo(benchmark::State& state) {
  Mix(state, 4, player::MixStereo, BinaryDir() + "/vecballs.MOD");
}
BENCHMARK(BM_MixStereo);

// Four channels round a loop of 11 bytes (shared folder); the shipped module when that is
// absent.
void BM_MixMonoShortLoops(benchmark::State& state) {
  std::string path = std::string(VECBALLS_SHARED_DIR) + "/mods/circuslinux-hiscreen.mod";
  if (!std::filesystem::exists(path)) path = BinaryDir() + "/vecballs.MOD";
  state.SetLabel(std::filesystem::path(path).filename().string());
  Mix(state, 3, player::MixMono, path);
}
BENCHMARK(BM_MixMonoShortLoops);

// What the mixers are measured against: a copy of as many bytes as they write, through
// memory too large for the caches (64 MB), items counted in bytes.
void BM_MemoryCopy(benchmark::State& state) {
  constexpr size_t kBytes = size_t{64} << 20;
  std::vector<uint8_t> from(kBytes, 0x5A), to(kBytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), kBytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kBytes));
}
BENCHMARK(BM_MemoryCopy)->Unit(benchmark::kMillisecond);

// A module of 319 KB from the shared folder; the shipped module (73 KB) when that is absent.
void BM_LoadModule(benchmark::State& state) {
  std::string path = std::string(VECBALLS_SHARED_DIR) + "/mods/circuslinux-klovninarki.mod";
  if (!std::filesystem::exists(path)) path = VECBALLS_SHIPPED_MODULE;
  state.SetLabel(std::filesystem::path(path).filename().string());
  for (auto _ : state) {
    state.PauseTiming();
    {
      pc::Machine machine(WithCard(4));
      state.ResumeTiming();
      if (!Load(path)) {
        state.SkipWithError("the module did not load");
        break;
      }
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() *
                          static_cast<int64_t>(std::filesystem::file_size(path)));
}
BENCHMARK(BM_LoadModule)->Unit(benchmark::kMillisecond);

}  // namespace
