/*
 * Runs the show one frame at a time, drawing each frame on the hidden one of two video pages.
 * TransformBalls must come first, since it fills the RestoreRect that the later copies work from.
 * Then background, typed text, balls and script picture are laid down in that order, each over the
 * last, and the reflection is copied from the finished page. FlipPages shows the page and makes
 * the other the drawing target, so a change to the picture takes two frames to reach both pages.
 * The loop ends when RunEnding returns false.
 */
#include "driver/frame_loop.h"

#include <algorithm>
#include <array>

#include "balls/ball_table.h"
#include "balls/formations.h"
#include "balls/motion.h"
#include "balls/sort.h"
#include "balls/sprites.h"
#include "balls/transform.h"
#include "driver/closing.h"
#include "driver/hooks.h"
#include "driver/inspect.h"
#include "driver/palette.h"
#include "driver/state.h"
#include "driver/typing.h"
#include "gfx/latch.h"
#include "gfx/modex.h"
#include "pc/ports.h"
#include "pc/processor.h"
#include "player/player.h"

namespace driver {

uint32_t FrameCount = 0;
bool EndingActive = false;
// 0 is hidden. Space sets 3, and the overlay counts down to 1 over two frames, one for each page,
// then stays at 1 while the picture is shown.
int16_t ScriptState = 0;
// Set to 2 when the script is hidden, so that the picture is wiped from both pages.
int16_t ScriptEraseFrames = 0;

namespace {

constexpr uint16_t kScriptOffset = 10400;  // page row 130, where the script picture lies
constexpr uint16_t kScriptRows = 51;
constexpr int16_t kReflectionSourceRow = 143;
constexpr uint8_t kScanEsc = 0x01;
constexpr uint8_t kScanSpace = 0x39;
constexpr uint8_t kEndingDelay = 20;

// Processor cycles (docs/processor_time.md): the frame's own steps (page number, tests,
// flip, keys, ending); the mix count's three long divisions through the run-time library.
constexpr pc::Cycles kFrameSteps = {80, 35};
// Per row of a latched copy: its offsets, the call and rep movsb's start (the bytes are
// video accesses).
constexpr pc::Cycles kCopyRow = {45, 25};
constexpr uint32_t kReflectionRows = 39;
constexpr pc::Cycles kMixCount = {450, 220};

uint16_t PageOffset() {
  return gfx::DrawPageOffset();
}

int16_t PageNumber() {
  return gfx::DrawPage == gfx::kPage0 ? 1 : 2;
}

void SetFullRestore() {
  balls::RestoreRect = {0, 319, 0, 200};
}

}  // namespace

// Mirrors and squeezes the page into the band: from source row 143, rows 143 to 200 by threes fill
// band rows 38 to 19, then rows 203 to 239 by twos fill 18 to 0. The 20 + 19 rows must add up to
// kReflectionRows, which sizes the charge and the copy.
void CopyReflection(int16_t source_row, int16_t first_column, int16_t width) {
  uint16_t page = PageOffset();
  int32_t row = source_row;
  pc::Charge(kCopyRow, kReflectionRows);
  gfx::LatchBegin();
  {
    gfx::LatchCopies copies(kReflectionRows * static_cast<uint16_t>(width));
    // Band rows 38 up to 0, from every third source row for the first twenty, then every
    // second.
    constexpr int32_t kLine = gfx::BytesPerLine;
    for (const auto [band_row, rows, step] : {std::array<int32_t, 3>{38, 20, 3}, {18, 19, 2}}) {
      auto source = static_cast<uint16_t>(page + row * kLine + first_column);
      auto dest =
          static_cast<uint16_t>(gfx::kReflectionBandOffset + band_row * kLine + first_column);
      copies.CopyRows(source, dest, static_cast<uint16_t>(width), static_cast<uint32_t>(rows),
                      step * kLine, -kLine);
      row += rows * step;
    }
    copies.Flush();
  }
  gfx::LatchEnd();
}

void RestoreBackground() {
  const balls::Rect& r = balls::RestoreRect;
  if (r.YMin > 200) return;
  int16_t column = static_cast<int16_t>(r.XMin / 4);
  // The full rectangle 0..319 gives 320 / 4 + 1 = 81, so the cap at 80 keeps a copy within one
  // row's length.
  int16_t width = static_cast<int16_t>(std::min((r.XMax - r.XMin + 1) / 4 + 1, 80));
  uint16_t page = PageOffset();
  const auto rows = static_cast<uint32_t>(std::max(r.YMax - r.YMin + 1, 0));
  pc::Charge(kCopyRow, rows);
  gfx::LatchBegin();
  {
    gfx::LatchCopies copies(rows * static_cast<uint16_t>(width));
    auto row = static_cast<uint16_t>((r.YMin + gfx::kShownTopRow) * gfx::BytesPerLine + column);
    copies.CopyRows(static_cast<uint16_t>(gfx::kBackgroundOffset + row),
                    static_cast<uint16_t>(page + row), static_cast<uint16_t>(width), rows,
                    gfx::BytesPerLine, gfx::BytesPerLine);
    copies.Flush();
  }
  gfx::LatchEnd();
}

void EraseScript() {
  if (ScriptEraseFrames <= 0) return;
  pc::Charge(kCopyRow);
  gfx::LatchBegin();
  gfx::LatchCopy(gfx::kBackgroundOffset + kScriptOffset,
                 static_cast<uint16_t>(PageOffset() + kScriptOffset),
                 kScriptRows * gfx::BytesPerLine);
  gfx::LatchEnd();
  --ScriptEraseFrames;
  // RestoreBackground has already run, so this widens only the reflection copy of this frame; the
  // next TransformBalls replaces the rectangle.
  SetFullRestore();
}

void OverlayScript() {
  if (ScriptState <= 0) return;
  if (ScriptState != 1) {
    --ScriptState;
    SetFullRestore();
  }
  gfx::LatchCopyPicture(gfx::kPictureAreaOffset,
                        static_cast<uint16_t>(PageOffset() + kScriptOffset), 4480);
}

void RefreshReflection() {
  balls::Rect& r = balls::RestoreRect;
  r.XMin = static_cast<int16_t>(std::max(r.XMin - 8, 0));
  r.XMax = static_cast<int16_t>(std::min(r.XMax + 8, 319));
  if (r.YMax > 100 && r.YMin <= 200) {
    int16_t width = static_cast<int16_t>(std::min((r.XMax - r.XMin) / 4 + 1, 80));
    CopyReflection(kReflectionSourceRow, static_cast<int16_t>(r.XMin / 4), width);
  }
}

// The added ones keep both divisors above zero at the start. At a SampleRate of 8000, 190 ticks
// and 350 frames give t = 11, f = 32 and 9000 / 32 + 150 = 431 samples, or 481 on a fast machine.
uint16_t MixCountFor(uint32_t ticks, uint32_t frames, bool fast, bool ending) {
  uint32_t t = ticks / 19 + 1;
  uint32_t f = frames / t + 1;
  uint32_t count = (SampleRate + 1000u) / f + 150u;
  if (fast) count += 50;
  if (ending) count += 150;
  return static_cast<uint16_t>(count);
}

void ServiceMusic() {
  if (!MusicEnabled) return;
  player::ServiceOutput();
  player::RestartSongIfEnded();
  player::MixChunk = MixCountFor(ReadTickCount(), FrameCount, FastMachine, EndingActive);
  pc::Charge(kMixCount);
}

void FlipPages() {
  // The new start address takes effect at the next retrace.
  if (gfx::DrawPage == gfx::kPage0) {
    gfx::SetStartAddress(gfx::kPage0Start);
    gfx::DrawPage = gfx::kPage1;
  } else {
    gfx::SetStartAddress(gfx::kPage1Start);
    gfx::DrawPage = gfx::kPage0;
  }
  ++FrameCount;
}

void HandleKeys() {
  if (EndingActive || LastScanCode == 0) return;
  if (LastScanCode == kScanEsc) {
    EndingActive = true;
    FramesPerSecond = MeasureFrameRate(FrameCount, ReadTickCount());
    balls::ScatterStart();
    // RunEnding follows in the same frame and already lowers this to 19. Further keys are ignored
    // here because EndingActive is set.
    LastScanCode = kEndingDelay;  // from here on the ending's delay counter
    if (ScriptState != 0) {
      ScriptEraseFrames = 2;
      ScriptState = 0;
    }
  } else if (LastScanCode == kScanSpace) {
    if (ScriptState == 0) {
      ScriptState = 3;
    } else {
      ScriptState = 0;
      ScriptEraseFrames = 2;
    }
    LastScanCode = 0;
  }
}

bool RunEnding() {
  if (!EndingActive) return true;
  balls::ScatterStep();
  if (LastScanCode > 0) {
    --LastScanCode;
    return true;
  }
  return FadeOutPass();
}

bool RunFrame() {
  pc::Charge(kFrameSteps);
  int16_t page = PageNumber();
  pc::EnterChargeGroup(kTimeBallMaths);
  balls::AdvanceFormation();
  balls::AnimateAngles();
  balls::TransformBalls(page);
  if (balls::BallCount >= 1) balls::SortBalls(1, balls::BallCount);
  // Wait for the vertical retrace; go on at once if it is already active.
  pc::EnterChargeGroup(kTimeRetrace);
  // Until the retrace takes up the start address set by the last flip, the page about to be drawn
  // may still be on screen.
  gfx::WaitUntilRetrace();
  pc::EnterChargeGroup(kTimePalette);
  // However many ticks have gathered, a frame makes one palette step.
  if (PaletteTicks > 0) {
    PaletteStep(EndingActive);
    PaletteTicks = 0;
  }
  pc::EnterChargeGroup(kTimeCopies);
  RestoreBackground();
  EraseScript();
  pc::EnterChargeGroup(kTimeText);
  TypingStep(page);
  pc::EnterChargeGroup(kTimeBallDraw);
  balls::DrawBalls();
  pc::EnterChargeGroup(kTimeCopies);
  OverlayScript();
  RefreshReflection();
  pc::EnterChargeGroup(kTimeMusic);
  ServiceMusic();
  pc::EnterChargeGroup(kTimeOther);
  FlipPages();
  HandleKeys();
  return RunEnding();
}

void RunFrameLoop() {
  while (RunFrame()) {
  }
}

// LastScanCode, DrawPage and PaletteTicks are not reset here.
void ResetFrameLoopState() {
  FrameCount = 0;
  EndingActive = false;
  ScriptState = 0;
  ScriptEraseFrames = 0;
}

}  // namespace driver
