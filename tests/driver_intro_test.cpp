/*
 * Runs the intro once and examines what it leaves in video memory, in the VGA registers and on the
 * clock. The fixture does this in SetUpTestSuite and keeps the machine in a static pointer, so the
 * tests share one result; they only read it and can run in any order. Video memory is addressed in
 * rows of 80 bytes over four planes, with page 0 from row 0, page 1 from row 240 and the
 * background from row 480.
 */
#include <gtest/gtest.h>

#include "driver/frame_loop.h"
#include "driver/intro.h"
#include "driver/palette.h"
#include "gfx/glyphs.h"
#include "gfx/modex.h"
#include "gfx/pixels.h"
#include "pc/machine.h"
#include "pc/vga.h"

namespace {

class IntroTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    machine_ = new pc::Machine;
    driver::ResetPaletteState();
    driver::ResetFrameLoopState();
    gfx::ResetProgramState();
    gfx::InitGlyphs();
    gfx::SetModeX();
    // Glyphs, video mode and palette must be ready before the intro draws and fades.
    driver::BuildPalette();
    // Taken after the setup, so the timing test measures the intro alone.
    start_ = machine_->Now();
    driver::RunIntro();
  }
  static void TearDownTestSuite() { delete machine_; }
  // The pixel at x lies in column x / 4, plane x % 4.
  static uint32_t Row(uint32_t video_row, int plane, uint16_t column) {
    return machine_->vga().PlaneByte(plane, static_cast<uint16_t>(video_row * 80 + column));
  }
  static bool RowsEqual(uint32_t a, uint32_t b) {
    for (int p = 0; p < 4; ++p) {
      for (uint16_t c = 0; c < 80; ++c) {
        if (Row(a, p, c) != Row(b, p, c)) return false;
      }
    }
    return true;
  }
  static pc::Machine* machine_;
  static pc::Time start_;
};
pc::Machine* IntroTest::machine_ = nullptr;
pc::Time IntroTest::start_ = 0;

constexpr uint32_t kBackground = 480;  // BackgroundArea row 0 in video rows

TEST_F(IntroTest, BackgroundBandsHaveTheirColours) {
  struct Band {
    uint32_t row;
    uint8_t colour;
  };
  // Column 79 plane 3 is x = 319, right of the logo. Rows 0..23 take what page 1's copy of
  // the background spills below its row 239.
  const Band bands[] = {{24, 0},    {49, 0},    {50, 191},  {78, 219},  {79, 219},
                        {106, 192}, {107, 0},   {139, 0},   {140, 190}, {141, 190},
                        {142, 191}, {239, 239}, {240, 240}, {241, 0}};
  for (const Band& b : bands) EXPECT_EQ(Row(kBackground + b.row, 3, 79), b.colour) << b.row;
}

TEST_F(IntroTest, TheLogoIsPartOfTheBackgroundAtRow50) {
  int logo = 0;
  for (uint32_t row = 50; row < 105; ++row) {
    for (uint16_t c = 1; c < 76; ++c) {
      uint32_t v = Row(kBackground + row, 1, c);
      // Adds one for each sampled byte in the two colour ranges; the sample is one plane of 55
      // rows by 75 columns.
      logo += (v >= 42 && v <= 69) || (v >= 102 && v <= 152);
    }
  }
  EXPECT_GT(logo, 500);
}

// Page 0 holds the last roll step and page 1 the step before. Row 51 therefore differs, while row
// 50 of page 1 still shows the band; from row 107 down the roll changes nothing.
TEST_F(IntroTest, TheLastDrawnPageEqualsTheBackgroundAndTheOtherLagsOneRow) {
  for (uint32_t row = 40; row < 240; ++row) {
    EXPECT_TRUE(RowsEqual(row, kBackground + row)) << "page 0 row " << row;
  }
  EXPECT_FALSE(RowsEqual(240 + 51, kBackground + 51)) << "page 1 shows the logo one row lower";
  EXPECT_TRUE(RowsEqual(240 + 50, kBackground + 50)) << "the band above the logo's top row";
  for (uint32_t row = 107; row < 240; ++row) EXPECT_TRUE(RowsEqual(240 + row, kBackground + row));
}

TEST_F(IntroTest, TheRollLeavesTheBackgroundAboveTheBandsBlack) {
  for (uint32_t row = 24; row < 50; ++row) {
    for (int p = 0; p < 4; ++p) {
      for (uint16_t c = 0; c < 80; ++c) {
        EXPECT_EQ(Row(kBackground + row, p, c), 0u) << row << "," << (4 * c + p);
      }
    }
  }
}

TEST_F(IntroTest, LayoutAndTiming) {
  pc::Vga& vga = machine_->vga();
  EXPECT_EQ(vga.StartAddress(), gfx::kBackgroundStart);
  EXPECT_EQ(vga.LineCompare(), 400);
  EXPECT_TRUE(pc::InterruptsEnabled());
  // 61 fade passes, 140 retraces of waiting and 191 roll steps at about 59.7 Hz.
  // Building the masks and copying the pages take a few tenths of a second more.
  double seconds = pc::ToSeconds(machine_->Now() - start_);
  // 392 retraces at 59.7 Hz are about 6.57 seconds, the lower bound; the drawing work may add up
  // to 0.6.
  EXPECT_GT(seconds, (61 + 140 + 191) / 59.7);
  EXPECT_LT(seconds, (61 + 140 + 191) / 59.7 + 0.6);
  // The script picture waits in the picture area, rows 768..807, with black around it.
  int script = 0;
  // Eight or more rows on either side of the picture are included, so drawing outside it is
  // noticed.
  for (uint32_t row = 760; row <= 816; ++row) {
    for (uint16_t c = 0; c < 80; ++c) {
      uint32_t v = Row(row, 2, c);
      if (row < 768 || row > 807 || c < 20 || c > 62) {
        EXPECT_EQ(v, 0u) << row << "," << c;
      } else {
        script += v != 0;
      }
    }
  }
  EXPECT_GT(script, 200);
}

TEST_F(IntroTest, TheBandMirrorsThePageFromRow142) {
  EXPECT_TRUE(RowsEqual(38, 142));
  // From band row 38 up to row 0 the source moves 20 steps of three rows and 18 of two, 96 in all.
  EXPECT_TRUE(RowsEqual(0, 142 + 96));
}

}  // namespace
