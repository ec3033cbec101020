#include <gtest/gtest.h>

#include "balls/ball_table.h"
#include "driver/frame_loop.h"
#include "driver/hooks.h"
#include "driver/palette.h"
#include "driver/state.h"
#include "gfx/modex.h"
#include "pc/machine.h"
#include "pc/vga.h"

namespace {

class FrameLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    driver::ResetProgramState();
    driver::ResetHookState();
    driver::ResetPaletteState();
    driver::ResetFrameLoopState();
    balls::ResetProgramState();
    gfx::ResetProgramState();
    gfx::SetModeX();
  }
  // Every byte of a video row gets its row number (mod 256) in all planes; the page area the
  // given marker, so copies show where they came from.
  void FillRows(uint16_t first_row, uint16_t last_row, int add) {
    for (uint32_t row = first_row; row <= last_row; ++row) {
      for (uint16_t x = 0; x < 80; ++x) {
        for (int p = 0; p < 4; ++p) {
          vga().SetPlaneByte(p, static_cast<uint16_t>(row * 80 + x),
                             static_cast<uint8_t>(row + add));
        }
      }
    }
  }
  uint8_t At(uint32_t row, uint16_t column, int plane = 0) {
    return vga().PlaneByte(plane, static_cast<uint16_t>(row * 80 + column));
  }
  pc::Vga& vga() { return machine.vga(); }
  pc::Machine machine;
};

TEST_F(FrameLoopTest, RestoreCopiesTheRectangleFromTheBackgroundInWholeBytes) {
  FillRows(480, 759, 0);                 // BackgroundArea rows 0..279
  balls::RestoreRect = {9, 30, 10, 12};  // bytes 2..(2 + 21/4 + 1 - 1) = 2..7, page rows 50..52
  driver::RestoreBackground();
  for (uint32_t row = 48; row <= 54; ++row) {
    for (uint16_t x = 0; x < 80; ++x) {
      bool inside = row >= 50 && row <= 52 && x >= 2 && x <= 7;
      EXPECT_EQ(At(row, x), inside ? static_cast<uint8_t>(row + 480) : 0) << row << "," << x;
    }
  }
  EXPECT_EQ(machine.vga().GraphicsReg(8), 0xFF) << "bit mask back to FFh";
}

TEST_F(FrameLoopTest, RestoreSkipsARectangleBelowTheBallArea) {
  FillRows(480, 759, 0);
  balls::RestoreRect = {320, 30, 240, 241};  // what no balls leave
  driver::RestoreBackground();
  for (uint32_t row = 40; row < 240; ++row) EXPECT_EQ(At(row, 0), 0);
}

TEST_F(FrameLoopTest, AFullRectangleRestoresTheWholePageOfPageOne) {
  FillRows(480, 759, 0);
  gfx::DrawPage = gfx::kPage1;
  balls::RestoreRect = balls::kFullScreen;
  driver::RestoreBackground();
  for (uint32_t page_row = 40; page_row < 280; ++page_row) {
    EXPECT_EQ(At(240 + page_row, 79), static_cast<uint8_t>(480 + page_row));
  }
}

TEST_F(FrameLoopTest, ReflectionMapsPageRowsUpsideDownAndSqueezed) {
  FillRows(0, 479, 0);  // the band and both pages
  driver::CopyReflection(143, 0, 80);
  int source = 143;
  for (int band = 38; band >= 0; --band) {
    EXPECT_EQ(At(static_cast<uint32_t>(band), 40), static_cast<uint8_t>(source)) << band;
    source += band > 18 ? 3 : 2;
  }
  EXPECT_EQ(At(38, 0), 143);
  EXPECT_EQ(At(0, 79), 239) << "band row 0 shows the page row 96 below the start";
  EXPECT_EQ(At(39, 0), 39) << "row 39 is never written";
}

TEST_F(FrameLoopTest, ReflectionRefreshWidensAndClampsTheColumns) {
  FillRows(40, 239, 0);
  balls::RestoreRect = {4, 315, 90, 150};
  driver::RefreshReflection();
  EXPECT_EQ(balls::RestoreRect, (balls::Rect{0, 319, 90, 150}));
  EXPECT_EQ(At(38, 79), 143);
  balls::RestoreRect = {100, 120, 0, 100};  // not below row 100: nothing to mirror
  FillRows(0, 39, 100);
  driver::RefreshReflection();
  EXPECT_EQ(At(38, 25), 138);
}

TEST_F(FrameLoopTest, KeysToggleTheScriptPictureAndEscStartsTheEnding) {
  struct Step {
    uint8_t key;
    int16_t script_before;
    int16_t script_after;
    int16_t erase_after;
    uint8_t last_after;
    bool ending_after;
  };
  const Step steps[] = {
      {0x39, 0, 3, 0, 0, false},     // Space shows
      {0x39, 1, 0, 2, 0, false},     // Space again hides and erases
      {0x1E, 0, 0, 0, 0x1E, false},  // another key is ignored and kept
      {0x01, 1, 0, 2, 20, true},     // Esc while shown also erases
      {0x39, 0, 0, 0, 0x39, true},   // keys do nothing in the ending
  };
  for (const Step& s : steps) {
    driver::ScriptState = s.script_before;
    driver::ScriptEraseFrames = 0;
    driver::LastScanCode = s.key;
    driver::HandleKeys();
    EXPECT_EQ(driver::ScriptState, s.script_after) << int(s.key);
    EXPECT_EQ(driver::ScriptEraseFrames, s.erase_after) << int(s.key);
    EXPECT_EQ(driver::LastScanCode, s.last_after) << int(s.key);
    EXPECT_EQ(driver::EndingActive, s.ending_after) << int(s.key);
  }
}

// Frames from the Esc frame to the one whose fade finds nothing left, with a key pressed
// during the ending at the given frame (0: none).
int EndingFrames(int key_frame, uint8_t key) {
  balls::BallCount = 0;
  for (int i = 1; i < 256; ++i) driver::ShadowPalette[i][0] = 5;
  driver::ShadowPalette[200][2] = 63;
  driver::LastScanCode = 0x01;
  int frames = 0;
  for (;;) {
    ++frames;
    if (frames == key_frame) driver::LastScanCode = key;
    driver::HandleKeys();
    if (!driver::RunEnding()) return frames;
  }
}

TEST_F(FrameLoopTest, EndingWaitsTwentyFramesThenFadesOneStepPerFrame) {
  EXPECT_EQ(EndingFrames(0, 0), 84);
  EXPECT_EQ(driver::ShadowPalette[200][2], 0);
}

TEST_F(FrameLoopTest, FirstFadePassComesTwentyFramesAfterEsc) {
  balls::BallCount = 0;
  driver::ShadowPalette[1][0] = 1;
  driver::LastScanCode = 0x01;
  driver::HandleKeys();
  for (int frame = 1; frame <= 20; ++frame) {
    EXPECT_TRUE(driver::RunEnding());
    EXPECT_EQ(driver::ShadowPalette[1][0], 1) << frame;
  }
  EXPECT_TRUE(driver::RunEnding());
  EXPECT_EQ(driver::ShadowPalette[1][0], 0);
  EXPECT_FALSE(driver::RunEnding());
}

TEST_F(FrameLoopTest, AKeyDuringTheEndingReplacesTheDelay) {
  // Space in the 30th frame: the fade pauses 57 frames; Esc waits one frame.
  EXPECT_EQ(EndingFrames(30, 0x39), 84 + 57);
  driver::ResetFrameLoopState();
  driver::ResetPaletteState();
  EXPECT_EQ(EndingFrames(30, 0x01), 84 + 1);
}

TEST(MixCount, FollowsTheFrameRateWithGuardsAgainstZero) {
  driver::ResetProgramState();
  EXPECT_EQ(driver::MixCountFor(0, 0, false, false), 9150);
  EXPECT_EQ(driver::MixCountFor(18, 0, true, true), 9150 + 50 + 150);
  // 60 frames per second: t = 360 / 19 + 1 = 19, f = 1140 / 19 + 1 = 61
  EXPECT_EQ(driver::MixCountFor(360, 1140, false, false), 9000 / 61 + 150);
}

}  // namespace
