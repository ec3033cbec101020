/*
 * Checks the balls' frame work: rotation, projection to the screen, sort keys and page rectangles,
 * then the automatic spin and the scatter that supply angles and positions. The state lives in
 * globals, so a test writes positions, angles and offsets, calls a frame function and reads the
 * result columns back. SetUp resets those globals and builds the trig tables before each test,
 * because the rotations depend on them. Balls are numbered from 1.
 */
#include <gtest/gtest.h>

#include <set>

#include "balls/ball_table.h"
#include "balls/motion.h"
#include "balls/transform.h"
#include "balls/trig.h"
#include "pc/machine.h"
#include "pc/runtime.h"

namespace {

using balls::Rect;

class BallsTransform : public ::testing::Test {
 protected:
  void SetUp() override {
    balls::ResetProgramState();
    balls::BuildTrigTables();
    balls::CentreX = 600;
    balls::AngleX = balls::AngleY = balls::AngleZ = 0;
    balls::ScreenOffsetX = 50;
    balls::ScreenOffsetY = 20;
  }
  static void Place(int16_t i, int16_t x, int16_t y, int16_t z) {
    balls::BallX[i] = x;
    balls::BallY[i] = y;
    balls::BallZ[i] = z;
  }
  static pc::MachineConfig Seeded() {
    pc::MachineConfig config;
    config.seed = 1234;
    return config;
  }
  // Built before SetUp runs, and anew for each test; the fixed seed makes the random draws repeat
  // from run to run.
  pc::Machine machine_{Seeded()};
};

// With all angles 0 the point reaches the projection unchanged: x * 2200 / (2200 + z), truncated,
// then shifted right by 3 and moved by the screen offset. For x -9 and z 0 the shift gives -2,
// hence 48.
TEST_F(BallsTransform, ProjectionCases) {
  struct Case {
    int16_t x, z, screenX;
  };
  for (Case c : {
           Case{0, 0, 50},
           Case{0, 900, 50},
           Case{0, -1000, 50},    // x 0 stays at the offset
           Case{-1, 0, 49},       // quotient -1, shifted right by 3 still -1
           Case{800, 2200, 100},  // scaled towards the model origin: 400 / 8 + 50
           Case{-17, 2200, 49},   // -8.5 truncates to -8 (flooring would give 48)
           Case{7, 0, 50},
           Case{8, 0, 51},
           Case{-8, 0, 49},
           Case{-9, 0, 48},
       }) {
    Place(1, c.x, 0, c.z);
    balls::BallCount = 1;
    balls::TransformBalls(1);
    EXPECT_EQ(balls::ScreenX[1], c.screenX) << "x " << c.x << " z " << c.z;
    EXPECT_EQ(balls::ScreenY[1], 20);
    EXPECT_EQ(balls::Depth[1], c.z);
  }
}

TEST_F(BallsTransform, RotatesAboutXThenYThenZ) {
  // (0, +100, 0) from the centre: X's quarter turn takes it to +Z, Y's then to -X and Z's
  // to -Y; it ends at (CentreX, CentreY - 100, CentreZ). Any other order ends elsewhere.
  Place(1, balls::CentreX, static_cast<int16_t>(balls::CentreY + 100), balls::CentreZ);
  Place(2, 1, 2, 3);
  balls::BallCount = 2;
  balls::AngleX = balls::AngleY = balls::AngleZ = 90;
  balls::TransformBalls(2);
  EXPECT_EQ(balls::Depth[1], 100);
  // The ball ends at depth 100, so the divisor is 2300: 1320000 / 2300 = 573, then 71, then 121.
  EXPECT_EQ(balls::ScreenX[1], 2200 * 600 / 2300 / 8 + 50);
  EXPECT_EQ(balls::ScreenY[1], -7 + 20);  // -52 shifted right by 3
  EXPECT_EQ(balls::BallX[2], 1);          // the model columns stay as they were
  EXPECT_EQ(balls::BallY[2], 2);
  EXPECT_EQ(balls::BallZ[2], 3);
}

// The key is depth + ScreenY + ScreenX / 2. With x at -3 and z at -50 it is -50 + 20 - 1 = -31; a
// right shift would halve -3 to -2 instead.
TEST_F(BallsTransform, SortKeyMixesDepthAndScreenPositionHalvingTowardsZero) {
  struct Case {
    int16_t offsetX, z, key;
  };
  for (Case c : {Case{-3, 0, 20 - 1}, Case{3, 0, 20 + 1}, Case{-4, 0, 20 - 2},
                 Case{0, 300, 300 + 20}, Case{-3, -50, -50 + 20 - 1}}) {
    balls::ScreenOffsetX = c.offsetX;
    Place(1, 0, 0, c.z);
    balls::BallCount = 1;
    balls::DrawOrder[1] = 9;
    balls::TransformBalls(1);
    EXPECT_EQ(balls::SortKey[1], c.key) << c.offsetX << " " << c.z;
    EXPECT_EQ(balls::DrawOrder[1], 1);
  }
}

// The values read left, right, top, bottom. The right edge is the largest x + 30 and the bottom
// the largest y + 17, held to 319 and 200. A bottom that would lie above the top becomes top + 1,
// as in 230, 231; the horizontal pair gets no such adjustment, so no balls gives 320 and 30.
TEST_F(BallsTransform, RectangleIsPaddedClampedAndSwappedIntoRestoreRect) {
  struct Case {
    const char* what;
    std::vector<std::pair<int16_t, int16_t>> screen;  // wanted (sx, sy) of each ball
    Rect rect;
  };
  const Case cases[] = {
      {"inside", {{10, 20}, {100, 50}, {40, 30}}, {10, 130, 20, 67}},
      {"clamped", {{-5, -7}, {300, 190}}, {0, 319, 0, 200}},
      {"all below the ball area", {{10, 230}, {20, 250}}, {10, 50, 230, 231}},
      {"no balls", {}, {320, 30, 240, 241}},
  };
  for (const Case& c : cases) {
    balls::ScreenOffsetX = balls::ScreenOffsetY = 0;
    int16_t n = 0;
    for (auto [sx, sy] : c.screen) {
      ++n;  // z 0: the projection is the model point divided by 8
      Place(n, static_cast<int16_t>(sx * 8), static_cast<int16_t>(sy * 8), 0);
    }
    balls::BallCount = n;
    balls::PageRect[1] = {1, 2, 3, 4};
    balls::PageRect[2] = {5, 6, 7, 8};
    balls::TransformBalls(2);
    EXPECT_EQ(balls::RestoreRect, (Rect{5, 6, 7, 8})) << c.what;
    EXPECT_EQ(balls::PageRect[2], c.rect) << c.what;
    EXPECT_EQ(balls::PageRect[1], (Rect{1, 2, 3, 4})) << c.what;
  }
}

// An axis steps its angle first; if its time is already 0 it then chooses a new spin and time and
// stops the next axis, in the order X, Y, Z and back to X. Times of 2 count down in two calls, so
// all three axes choose in the third.
TEST_F(BallsTransform, AnimateAnglesChoosesInTheThirdCallAfterAReset) {
  balls::AngleX = balls::AngleY = balls::AngleZ = 0;
  balls::SpinX = balls::SpinY = balls::SpinZ = 0;
  balls::SpinTimeX = balls::SpinTimeY = balls::SpinTimeZ = 2;
  balls::AnimateAngles();
  balls::AnimateAngles();
  EXPECT_EQ(balls::SpinX | balls::SpinY | balls::SpinZ, 0);
  EXPECT_EQ(balls::SpinTimeX, 0);
  balls::AnimateAngles();
  // Z's choice stopped X again; only Y and Z turn at first.
  EXPECT_EQ(balls::SpinX, 0);
  EXPECT_EQ(std::abs(balls::SpinY), 2);
  EXPECT_EQ(std::abs(balls::SpinZ), 2);
  for (int16_t t : {balls::SpinTimeX, balls::SpinTimeY, balls::SpinTimeZ}) {
    EXPECT_GE(t, 50);
    EXPECT_LE(t, 299);
  }
  // The angles moved by the spins in force when each was stepped: none yet.
  EXPECT_EQ(balls::AngleX | balls::AngleY | balls::AngleZ, 0);
  int16_t spinY = balls::SpinY, spinZ = balls::SpinZ;
  // The times are at least 50 here, so this call chooses nothing and just steps: a spin of -2
  // takes 0 to -2, which wraps to 358.
  balls::AnimateAngles();
  EXPECT_EQ(balls::AngleX, 0);
  EXPECT_EQ(balls::AngleY, spinY < 0 ? 358 : 2);
  EXPECT_EQ(balls::AngleZ, spinZ < 0 ? 358 : 2);
}

TEST_F(BallsTransform, AnimateAnglesWrapsOnlyBelowZeroAndStopsTheNextAxis) {
  balls::AngleX = 1;
  balls::SpinX = -2;
  balls::SpinTimeX = 100;
  balls::AngleY = 359;
  balls::SpinY = 2;
  balls::SpinTimeY = 100;
  balls::AngleZ = 5;
  balls::SpinZ = 2;
  balls::SpinTimeZ = 0;  // runs out now: its new spin stops X for the next frame
  balls::AnimateAngles();
  EXPECT_EQ(balls::AngleX, 359);
  EXPECT_EQ(balls::AngleY, 361);  // no reduction at the top
  EXPECT_EQ(balls::AngleZ, 7);
  EXPECT_EQ(balls::SpinX, 0);
  EXPECT_NE(balls::SpinZ, 0);

  // X running out stops Y in the same call, before Y is stepped.
  balls::AngleY = 10;
  balls::SpinY = 2;
  // SpinTimeY still has frames left, so Y does not choose for itself and its zero spin must come
  // from X.
  balls::SpinTimeX = 0;
  balls::AnimateAngles();
  EXPECT_NE(balls::SpinX, 0);
  EXPECT_EQ(balls::SpinY, 0);
  EXPECT_EQ(balls::AngleY, 10);
}

TEST_F(BallsTransform, ChosenSpinsAndTimesCoverTheirRanges) {
  std::set<int16_t> spins, times;
  // There are 250 possible times, 50 to 299; 3000 draws are enough for both ends to turn up.
  for (int k = 0; k < 3000; ++k) {
    balls::SpinTimeX = 0;
    balls::SpinTimeY = balls::SpinTimeZ = 1000;  // only X chooses
    balls::AnimateAngles();
    spins.insert(balls::SpinX);
    times.insert(balls::SpinTimeX);
  }
  EXPECT_EQ(spins, (std::set<int16_t>{-2, 2}));
  EXPECT_EQ(*times.begin(), 50);
  EXPECT_EQ(*times.rbegin(), 299);
}

TEST_F(BallsTransform, ScatterStartDrawsXYZPerBallInOrder) {
  balls::BallCount = 100;
  balls::VelX[0] = 77;
  pc::M().rng().seed(99);
  int16_t want[101][3];
  // Separate statements fix the order of the draws, three per ball; reseeding with 99 then gives
  // ScatterStart the same sequence. A draw of 0 to 4 becomes -2 to 2 before scaling.
  for (int i = 1; i <= 100; ++i) {
    want[i][0] = static_cast<int16_t>((static_cast<int>(pc::Random(5)) - 2) * 10);
    want[i][1] = static_cast<int16_t>((static_cast<int>(pc::Random(5)) - 2) * 10);
    want[i][2] = static_cast<int16_t>((static_cast<int>(pc::Random(5)) - 2) * 5);
  }
  pc::M().rng().seed(99);
  balls::ScatterStart();
  std::set<int16_t> xy, z;
  for (int i = 1; i <= 100; ++i) {
    ASSERT_EQ(balls::VelX[i], want[i][0]) << i;
    ASSERT_EQ(balls::VelY[i], want[i][1]) << i;
    ASSERT_EQ(balls::VelZ[i], want[i][2]) << i;
    xy.insert({balls::VelX[i], balls::VelY[i]});
    z.insert(balls::VelZ[i]);
  }
  EXPECT_EQ(xy, (std::set<int16_t>{-20, -10, 0, 10, 20}));
  EXPECT_EQ(z, (std::set<int16_t>{-10, -5, 0, 5, 10}));
  EXPECT_EQ(balls::VelX[0], 77);
}

// A coordinate moves only while it lies strictly between -2000 and 2000, so 1990 may still step to
// 2010 and then stays there. A sum of exactly 0 is replaced by 1, as in 5 - 5. The view distance
// grows by 1 per ball and step, also for balls that have stopped.
TEST_F(BallsTransform, ScatterStepStopsCoordinatesOutsideTheBounds) {
  struct Case {
    int16_t start, step, after1, after2;
  };
  const Case cases[] = {
      {2000, 20, 2000, 2000}, {-2000, -20, -2000, -2000},
      {1990, 20, 2010, 2010}, {-1999, -10, -2009, -2009},
      {-10, 10, 1, 11},       {0, 0, 1, 1},
      {5, -5, 1, -4},
  };
  int16_t n = 0;
  for (const Case& c : cases) {
    ++n;
    Place(n, c.start, c.start, c.start);
    balls::VelX[n] = balls::VelY[n] = balls::VelZ[n] = c.step;
  }
  balls::BallCount = n;
  balls::ScatterStep();
  for (int16_t i = 1; i <= n; ++i) {
    const Case& c = cases[i - 1];
    EXPECT_EQ(balls::BallX[i], c.after1) << c.start;
    EXPECT_EQ(balls::BallY[i], c.after1) << c.start;
    EXPECT_EQ(balls::BallZ[i], c.after1) << c.start;
  }
  EXPECT_EQ(balls::ViewDistance, 2200 + n);
  balls::ScatterStep();
  for (int16_t i = 1; i <= n; ++i) EXPECT_EQ(balls::BallX[i], cases[i - 1].after2);
  EXPECT_EQ(balls::ViewDistance, 2200 + 2 * n);
}

// Each step adds 57, so from 2200 the distance reaches 32767 in the 537th step and must hold
// there; wrapping at 16 bits would make it negative.
TEST_F(BallsTransform, AVeryLongScatterKeepsTheViewDistancePositive) {
  balls::BallCount = 57;
  for (int16_t i = 1; i <= 57; ++i) Place(i, i, i, 100);
  balls::AngleX = balls::AngleZ = 30;
  for (int frame = 0; frame < 2000; ++frame) {
    balls::ScatterStep();
    balls::TransformBalls(1);
    ASSERT_GT(balls::ViewDistance, 0) << frame;
  }
  EXPECT_EQ(balls::ViewDistance, INT16_MAX);
}

}  // namespace
