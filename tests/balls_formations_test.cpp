/*
 * Checks the ball formations from outside: a builder runs, then the tables and globals it filled
 * are compared with worked numbers. Model coordinates are scaled by 1.6 into BallX and BallY, and
 * each builder also loads a colour ramp and names its successor in NextFormation. AdvanceFormation
 * then takes the result through rise (FormationStep -1), hold (0) and sink (1) before it calls the
 * next builder. All of this lives in globals, so the fixture resets them before each test.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "balls/ball_table.h"
#include "balls/formation_glyphs.h"
#include "balls/formations.h"
#include "driver/palette.h"
#include "driver/state.h"
#include "gfx/modex.h"
#include "pc/bios.h"
#include "pc/machine.h"
#include "pc/ports.h"

namespace {

class BallsFormations : public ::testing::Test {
 protected:
  void SetUp() override {
    driver::ResetProgramState();
    driver::ResetPaletteState();
    gfx::ResetProgramState();
    balls::ResetProgramState();
  }
  // A member is constructed before SetUp runs, so the machine already exists during the resets,
  // and each test gets a fresh one.
  pc::Machine machine_;
};

TEST_F(BallsFormations, FormationOneWorkedValues) {
  struct Case {
    bool fast;
    int16_t count, lastX, centreX, offsetX;
  };
  // CentreX is half the last ball's X, and ScreenOffsetX is 150 - CentreX / 8: 1216 gives 608 and
  // 150 - 76 = 74; 1888 gives 944 and 150 - 118 = 32.
  for (Case c : {Case{false, 35, 1216, 608, 74}, Case{true, 57, 1888, 944, 32}}) {
    driver::FastMachine = c.fast;
    balls::BuildFormation1();
    EXPECT_EQ(balls::BallCount, c.count);
    EXPECT_EQ(balls::BallX[c.count], c.lastX);  // the A's right foot
    EXPECT_EQ(balls::BallY[c.count], 416);      // row 260 scaled
    EXPECT_EQ(balls::CentreX, c.centreX);
    EXPECT_EQ(balls::ScreenOffsetX, c.offsetX);
  }
  // The extra letters start at ball 36 with the N's first ball at (820, 260).
  EXPECT_EQ(balls::BallX[36], 1312);
  // These two checks need the fast variant, which the last pass of the loop left built; the slow
  // one ends at ball 35.
  EXPECT_EQ(balls::BallY[36], 416);
}

TEST_F(BallsFormations, ScalingRoundsToNearestAndLeavesZ) {
  // Fills the whole table with non-zero speeds, so the zeros checked below must come from the
  // builder.
  for (int16_t i = 1; i <= balls::MaxBalls; ++i) {
    balls::VelX[i] = balls::VelY[i] = balls::VelZ[i] = 10;
  }
  balls::BuildFormation1();
  // The A is the fifth glyph: balls 28..35; its crossbar ends at model X 678 and 722.
  EXPECT_EQ(balls::BallX[31], 1085);  // 1084.8
  EXPECT_EQ(balls::BallX[33], 1155);  // 1155.2
  EXPECT_EQ(balls::BallY[31], 248);   // row 155
  EXPECT_EQ(balls::BallX[1], 160);    // the T's top left ball at (100, 100)
  EXPECT_EQ(balls::BallY[1], 160);
  for (int16_t i = 1; i <= balls::BallCount; ++i) {
    // Z keeps its model value; the factor 1.6 would have made it 320.
    EXPECT_EQ(balls::BallZ[i], 200) << i;
    // The OR is 0 only when all three speeds are 0.
    EXPECT_EQ(balls::VelX[i] | balls::VelY[i] | balls::VelZ[i], 0) << i;
  }
}

TEST_F(BallsFormations, BuildersFormARingAndArmTheRise) {
  // Marker values: a builder that touched either variable would show up at the end of the test.
  balls::ScreenOffsetY = 123;
  balls::AngleX = 17;
  using Builder = void (*)();
  struct Step {
    Builder build, next;
  };
  for (Step s : {Step{balls::BuildFormation1, balls::BuildFormation2},
                 Step{balls::BuildFormation2, balls::BuildFormation3},
                 Step{balls::BuildFormation3, balls::BuildFormation1}}) {
    // Neither value is what a builder leaves, so the -1 and 1000 expected below prove that it
    // wrote both.
    balls::FormationStep = 0;
    balls::FormationHold = 5;
    s.build();
    EXPECT_EQ(balls::NextFormation, s.next);
    EXPECT_EQ(balls::FormationStep, -1);
    EXPECT_EQ(balls::FormationHold, 1000);
    EXPECT_EQ(balls::CentreX, balls::BallX[balls::BallCount] / 2);
    EXPECT_EQ(balls::ScreenOffsetX, 150 - balls::CentreX / 8);
    EXPECT_EQ(balls::CentreY, 45);
    EXPECT_EQ(balls::CentreZ, 100);
  }
  // Left to the callers.
  EXPECT_EQ(balls::ScreenOffsetY, 123);
  EXPECT_EQ(balls::AngleX, 17);
}

// Sums the glyph sizes of a string, giving the ball count a builder should reach. A character
// without a glyph adds nothing, as its ball list is empty.
int16_t BallsOf(const std::string& digits) {
  int16_t n = 0;
  for (char d : digits) n = static_cast<int16_t>(n + balls::DigitGlyph(d).balls.size());
  return n;
}

TEST_F(BallsFormations, TelephoneNumberInTwoGroupsOfFiveDigits) {
  const std::string area = balls::kAreaCode, subscriber = balls::kSubscriberNumber;
  ASSERT_EQ(area.size(), 5u);
  ASSERT_EQ(subscriber.size(), 5u);
  balls::BuildFormation2();
  EXPECT_EQ(balls::BallCount, BallsOf(area));
  int16_t minX = 32767;
  // Starts at 1 because the ball tables are 1-based; an entry 0 holding 0 would spoil the minimum.
  for (int16_t i = 1; i <= balls::BallCount; ++i) minX = std::min(minX, balls::BallX[i]);
  EXPECT_EQ(minX, 160);  // the first digit's left edge at 100
  balls::BuildFormation3();
  EXPECT_EQ(balls::BallCount, BallsOf(subscriber));
  // Five digits of at most 10 balls each, the limit the next test puts on every glyph.
  EXPECT_LE(balls::BallCount, 50);
}

TEST_F(BallsFormations, EveryDigitIsDrawnInTheLettersStyle) {
  for (char d = '0'; d <= '9'; ++d) {
    const balls::BallGlyph& g = balls::DigitGlyph(d);
    EXPECT_GE(g.balls.size(), 5u) << d;
    EXPECT_LE(g.balls.size(), 10u) << d;
    EXPECT_LE(g.width, 120) << d;
    // The starting extremes lie outside the permitted ranges, so the first ball replaces all four.
    int16_t top = 999, bottom = 0, left = 999, right = -1;
    for (balls::GlyphBall b : g.balls) {
      top = std::min(top, b.y);
      bottom = std::max(bottom, b.y);
      left = std::min(left, b.dx);
      right = std::max(right, b.dx);
    }
    EXPECT_GE(top, 100) << d;
    EXPECT_LE(top, 110) << d;  // reaches the top row
    EXPECT_LE(bottom, 260) << d;
    EXPECT_GE(bottom, 250) << d;
    EXPECT_EQ(left, 0) << d;  // the left edge is the leftmost ball
    EXPECT_EQ(right, g.width) << d;
  }
  EXPECT_TRUE(balls::DigitGlyph('x').balls.empty());
}

// The rise moves ScreenOffsetY by one a frame, from 200 to 115, which makes 85 calls. The hold
// counts FormationHold from 1000 down to -1, one step more than its value. The sink climbs from
// 115 to 300 in 185 calls, and call 186 builds the next formation and puts the offset back to 200.
TEST_F(BallsFormations, RiseHoldAndSinkLast85And1001And186Frames) {
  balls::BuildFormation1();
  balls::ScreenOffsetY = 200;
  int frames = 0;
  do {
    balls::AdvanceFormation();
    ++frames;
  } while (balls::FormationStep != 0);
  EXPECT_EQ(frames, 85);
  EXPECT_EQ(balls::ScreenOffsetY, 115);

  frames = 0;
  do {
    balls::AdvanceFormation();
    ++frames;
  } while (balls::FormationStep == 0);
  EXPECT_EQ(frames, 1001);
  EXPECT_EQ(balls::FormationStep, 1);
  EXPECT_EQ(balls::ScreenOffsetY, 115);

  // Leftovers that the change of formation has to clear; with zeros here the checks after the loop
  // would prove nothing.
  balls::AngleX = balls::AngleY = balls::AngleZ = 77;
  balls::SpinX = balls::SpinY = balls::SpinZ = 2;
  balls::SpinTimeX = balls::SpinTimeY = balls::SpinTimeZ = 40;
  balls::PageRect[1] = balls::PageRect[2] = {10, 20, 30, 40};
  frames = 0;
  do {
    balls::AdvanceFormation();
    ++frames;
  } while (balls::NextFormation == balls::BuildFormation2);
  // NextFormation still names formation 2 during the sink and moves on only when that builder
  // runs, so the loop ends on the very call that makes the change.
  EXPECT_EQ(frames, 186);
  EXPECT_EQ(balls::NextFormation, balls::BuildFormation3);  // formation 2 was built
  EXPECT_EQ(balls::ScreenOffsetY, 200);
  EXPECT_EQ(balls::FormationStep, -1);
  // The builders leave the angles alone, so these zeros are the work of AdvanceFormation itself.
  // The spin times go to 2, not 0.
  for (int16_t v :
       {balls::AngleX, balls::AngleY, balls::AngleZ, balls::SpinX, balls::SpinY, balls::SpinZ}) {
    EXPECT_EQ(v, 0);
  }
  for (int16_t v : {balls::SpinTimeX, balls::SpinTimeY, balls::SpinTimeZ}) EXPECT_EQ(v, 2);
  EXPECT_EQ(balls::PageRect[1], balls::kFullScreen);
  EXPECT_EQ(balls::PageRect[2], balls::kFullScreen);
}

TEST_F(BallsFormations, AdvanceFormationEdgeCases) {
  balls::BuildFormation1();
  balls::FormationStep = -1;
  balls::ScreenOffsetY = 116;
  // One step from the top: the call that reaches 115 also switches to the hold, with no frame in
  // between.
  balls::AdvanceFormation();
  EXPECT_EQ(balls::ScreenOffsetY, 115);
  EXPECT_EQ(balls::FormationStep, 0);

  balls::FormationStep = 0;
  balls::FormationHold = 0;
  // A hold of 0 still lasts this one call; the step changes when the counter drops below zero, and
  // the picture does not move on that frame.
  balls::AdvanceFormation();
  EXPECT_EQ(balls::FormationHold, -1);
  EXPECT_EQ(balls::FormationStep, 1);
  EXPECT_EQ(balls::ScreenOffsetY, 115);

  balls::FormationStep = 1;
  balls::ScreenOffsetY = 300;
  balls::AdvanceFormation();
  EXPECT_EQ(balls::ScreenOffsetY, 200);
  EXPECT_EQ(balls::NextFormation, balls::BuildFormation3);

  // A change during the ending replaces the flying balls with a formation at rest.
  balls::VelX[1] = 20;
  // The previous change left formation 3 as the next one, so this call builds it and has to clear
  // the speed set above.
  balls::FormationStep = 1;
  balls::ScreenOffsetY = 300;
  balls::AdvanceFormation();
  EXPECT_EQ(balls::VelX[1], 0);
}

using Rgb = std::array<int, 3>;
// Entries 20..41 after each formation's builder.
const Rgb kRamps[3][22] = {
    {{10, 0, 0},   {14, 3, 0},   {18, 6, 0},   {22, 9, 0},   {26, 12, 0},  {30, 15, 0},
     {34, 18, 2},  {38, 21, 4},  {42, 24, 6},  {46, 27, 8},  {50, 30, 10}, {54, 33, 12},
     {58, 36, 14}, {62, 39, 16}, {63, 42, 18}, {63, 45, 20}, {63, 48, 22}, {63, 51, 24},
     {63, 54, 26}, {63, 57, 28}, {63, 60, 30}, {60, 60, 60}},
    {{0, 0, 0},    {4, 0, 0},    {8, 0, 0},    {12, 0, 0},  {16, 0, 0},   {20, 0, 0},
     {24, 0, 0},   {28, 0, 0},   {32, 0, 0},   {36, 0, 0},  {40, 0, 0},   {44, 0, 0},
     {48, 0, 0},   {52, 0, 0},   {56, 0, 0},   {60, 0, 0},  {63, 10, 10}, {63, 20, 20},
     {63, 30, 30}, {63, 40, 40}, {63, 50, 50}, {60, 50, 50}},
    {{0, 0, 0},    {0, 3, 0},    {0, 6, 0},    {0, 9, 0},   {0, 12, 0}, {0, 15, 0},
     {0, 18, 0},   {0, 21, 0},   {0, 24, 0},   {0, 27, 0},  {0, 30, 0}, {0, 33, 0},
     {0, 36, 0},   {0, 39, 0},   {0, 42, 0},   {0, 45, 0},  {0, 48, 0}, {0, 51, 0},
     {10, 54, 10}, {20, 57, 20}, {30, 60, 30}, {50, 60, 50}},
};

// Reads one colour back from the DAC. The index goes to the read port 0x3C7 first; three reads of
// 0x3C9 then give red, green and blue in that order, each 0..63.
Rgb DacEntry(uint8_t index) {
  pc::outp(0x3C7, index);
  Rgb rgb;
  for (int& c : rgb) c = pc::inp(0x3C9);
  return rgb;
}

TEST_F(BallsFormations, ColourRampsReachTheShadowAndTheDac) {
  void (*builders[3])() = {balls::BuildFormation1, balls::BuildFormation2, balls::BuildFormation3};
  for (int f = 0; f < 3; ++f) {
    builders[f]();
    for (int i = 0; i < 22; ++i) {
      int entry = 20 + i;
      const uint8_t* shadow = driver::ShadowPalette[entry];
      // The extra parentheses keep the commas inside the braces from being taken as separate macro
      // arguments.
      EXPECT_EQ((Rgb{shadow[0], shadow[1], shadow[2]}), kRamps[f][i])
          << "formation " << f + 1 << " entry " << entry;
      EXPECT_EQ(DacEntry(static_cast<uint8_t>(entry)), kRamps[f][i])
          << "formation " << f + 1 << " entry " << entry;
    }
  }
}

TEST_F(BallsFormations, RampIsWrittenAfterARetraceWait) {
  pc::bios::SetVideoMode(0x13);
  gfx::SetModeX();
  // Switched on after the mode set, so the trace holds only the builder's own port accesses.
  pc::M().probes.trace_ports = true;
  balls::BuildFormation2();
  const auto& trace = pc::M().probes.port_trace;
  // The trace size stands for "not found", which the two assertions below rely on.
  size_t firstDac = trace.size(), lastStatus = trace.size();
  for (size_t k = 0; k < trace.size(); ++k) {
    if (trace[k].write && trace[k].port == 0x3C8 && firstDac == trace.size()) firstDac = k;
    // Keeps the last status read of the whole trace, not just the last before the colours. Being
    // below firstDac therefore also shows that no status read follows the first palette index
    // write.
    if (!trace[k].write && trace[k].port == 0x3DA) lastStatus = k;
  }
  ASSERT_LT(firstDac, trace.size());
  ASSERT_LT(lastStatus, firstDac);
  EXPECT_TRUE(trace[lastStatus].value & 0x08);  // in the retrace
}

}  // namespace
