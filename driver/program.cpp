/*
 * Runs the program once, from load-time variables to exit. The dialogue settles FastMachine and
 * MusicEnabled, which decide whether music is primed and with how much. Set-up then builds the
 * palette, tables and first formation, and installs the interrupt handlers after the intro. Once
 * the loop returns, the old vectors come back, music drains and text mode returns.
 */
#include "driver/program.h"

#include "balls/ball_table.h"
#include "balls/formations.h"
#include "balls/trig.h"
#include "driver/closing.h"
#include "driver/dialogue.h"
#include "driver/frame_loop.h"
#include "driver/hooks.h"
#include "driver/intro.h"
#include "driver/palette.h"
#include "driver/state.h"
#include "driver/typing.h"
#include "gfx/glyphs.h"
#include "gfx/modex.h"
#include "pc/bios.h"
#include "pc/cpu.h"
#include "pc/dos.h"
#include "pc/memory.h"
#include "pc/runtime.h"
#include "player/player.h"

namespace driver {

namespace {

// Every variable of the program as the loader leaves it.
void ResetAll() {
  ResetProgramState();
  ResetHookState();
  ResetPaletteState();
  ResetFrameLoopState();
  ResetTypingState();
  balls::ResetProgramState();
  gfx::ResetProgramState();
  player::ResetProgramState();
}

void SetUp() {
  gfx::SetModeX();
  // Sets the targets that the intro's fade climbs to; with none it would stop after one pass, the
  // bands still black.
  BuildPalette();
  balls::BuildTrigTables();
  RunIntro();

  balls::InitBallState();

  balls::BuildFormation1();
  FrameCount = 0;
  balls::CentreX = static_cast<int16_t>(balls::CentreX - 30);

  if (MusicEnabled) {
    player::PrimeOutput(FastMachine ? 800 : 600);
  }

  gfx::DrawPage = gfx::kPage0;
  TickCount = 0;
  balls::ScreenOffsetY = 200;
  InstallHooks();

  ScrollStep = 0;
  ScrollLine = 1;
  ScrollX = 4;
  ScrollRunning = true;
}

void DrainMusic() {
  // No further block is chained; wait for the one playing, at most about three seconds.
  player::HalfReady = 0;
  auto deadline = static_cast<int32_t>(pc::peekd(pc::kBiosDataSegment, pc::kTickCountOffset) + 54);
  for (;;) {
    auto now = static_cast<int32_t>(pc::PollDword(pc::kBiosDataSegment, pc::kTickCountOffset));
    if (now > deadline || player::BlockDone == 1) break;
  }
  player::StopPlayer();
}

}  // namespace

void ProgramMain() {
  ResetAll();
  player::InitPlayerDefaults();
  gfx::InitGlyphs();
  pc::Randomize();

  RunDialogue();
  SetUp();
  RunFrameLoop();

  // The BIOS tick count stands still under TimerHook, so this must precede DrainMusic, whose
  // deadline would otherwise never pass.
  RemoveHooks();
  if (MusicEnabled) DrainMusic();
  pc::Regs regs;
  // Function 0, mode 3: 80-column text, set before the closing text is written.
  regs.ax = 0x0003;
  pc::Intr(0x10, regs);
  WriteClosingText();
  pc::Halt(0);
}

}  // namespace driver
