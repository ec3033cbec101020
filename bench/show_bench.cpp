// One frame of the show on the virtual clock: the frame loop as it runs after the set-up
// (ball work, restores, reflection, typing, overlay, mixing), with and without the
// scan-out of every shown frame.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "balls/ball_table.h"
#include "balls/formations.h"
#include "balls/trig.h"
#include "driver/dialogue.h"
#include "driver/frame_loop.h"
#include "driver/hooks.h"
#include "driver/intro.h"
#include "driver/palette.h"
#include "driver/state.h"
#include "driver/typing.h"
#include "gfx/glyphs.h"
#include "gfx/modex.h"
#include "pc/machine.h"
#include "pc/runtime.h"
#include "pc/vga.h"
#include "player/player.h"

namespace {

// The shipped module lies beside the binaries.
std::string ProgramPath() {
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return (self.parent_path() / "vecballs.EXE").string();
}

// The program's entry and set-up up to the first frame: slow machine, music on a Pro.
void SetUpShow() {
  driver::ResetProgramState();
  driver::ResetHookState();
  driver::ResetPaletteState();
  driver::ResetFrameLoopState();
  driver::ResetTypingState();
  balls::ResetProgramState();
  gfx::ResetProgramState();
  player::ResetProgramState();
  player::InitPlayerDefaults();
  gfx::InitGlyphs();
  pc::Randomize();
  driver::RunDialogue();

  gfx::SetModeX();
  driver::BuildPalette();
  balls::BuildTrigTables();
  driver::RunIntro();
  balls::InitBallState();
  balls::BuildFormation1();
  driver::FrameCount = 0;
  balls::CentreX = static_cast<int16_t>(balls::CentreX - 30);
  if (driver::MusicEnabled) {
    player::MixChunk = 40000;
    player::ServiceOutput();
    player::MixChunk = driver::FastMachine ? 800 : 600;
  }
  gfx::DrawPage = gfx::kPage0;
  driver::TickCount = 0;
  balls::ScreenOffsetY = 200;
  driver::InstallHooks();
  driver::ScrollStep = 0;
  driver::ScrollLine = 1;
  driver::ScrollX = 4;
  driver::ScrollRunning = true;
}

void BM_ShowFrame(benchmark::State& state) {
  pc::StringConsole console("n\ny\n7\n");
  pc::MachineConfig config;
  config.seed = 1;
  config.program_path = ProgramPath();
  pc::Machine machine(config, {.console = &console});
  if (state.range(0)) {
    machine.hooks.frame_shown = [](const pc::Frame& frame) {
      benchmark::DoNotOptimize(frame.pixels.data());
    };
  }
  SetUpShow();
  if (!driver::MusicEnabled) state.SkipWithError("the music did not start");

  pc::Time start = machine.Now();
  for (auto _ : state) {
    if (!driver::RunFrame()) break;
  }
  double virtual_seconds = pc::ToSeconds(machine.Now() - start);
  state.SetItemsProcessed(state.iterations());  // frames
  state.counters["virtual_s"] = benchmark::Counter(virtual_seconds, benchmark::Counter::kIsRate);
  machine.hooks.frame_shown = nullptr;
}
BENCHMARK(BM_ShowFrame)->ArgName("scanout")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
