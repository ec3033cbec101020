/*
 * Checks the fixed-point sine and cosine tables, the multiply that scales by their entries, and
 * the three rotations built on both. A factor of 256 stands for 1. The rotations change a
 * coordinate pair in place, relative to the centre globals, so SetUp resets the state, builds the
 * tables and sets CentreX before a test turns anything.
 */
#include <gtest/gtest.h>

#include "balls/ball_table.h"
#include "balls/rotate.h"
#include "balls/trig.h"
#include "pc/machine.h"

namespace {

class BallsTrig : public ::testing::Test {
 protected:
  void SetUp() override {
    balls::ResetProgramState();
    balls::BuildTrigTables();
    balls::CentreX = 500;
  }
  pc::Machine machine_;
};

// Entries are 256 times the sine, rounded to the nearest integer: 60 degrees gives 221.70 and so
// 222, 359 degrees gives -4.47 and so -4.
TEST_F(BallsTrig, ReferenceValues) {
  struct Case {
    int degrees;
    int16_t sine;
  };
  for (Case c : {Case{0, 0},
                 {1, 4},
                 {30, 128},
                 {45, 181},
                 {60, 222},
                 {90, 256},
                 {180, 0},
                 {181, -4},
                 {270, -256},
                 {359, -4}}) {
    EXPECT_EQ(balls::SinTable[c.degrees], c.sine) << c.degrees;
  }
}

TEST_F(BallsTrig, CosineIsTheSineAQuarterTurnOn) {
  for (int i = 0; i < 360; ++i) {
    ASSERT_EQ(balls::CosTable[i], balls::SinTable[(i + 90) % 360]) << i;
    ASSERT_GE(balls::SinTable[i], -256);
    ASSERT_LE(balls::SinTable[i], 256);
  }
}

// The product needs more than 16 bits before it is divided by 256 and rounded down: 181 x 100 =
// 18100 gives 70, and -18100 gives -71.
TEST(BallsFixMul, RoundsTowardsMinusInfinity) {
  struct Case {
    int16_t t, d, product;
  };
  for (Case c : {Case{256, 1234, 1234},
                 {256, -1234, -1234},
                 {4, -1, -1},
                 {-4, 1, -1},
                 {4, 1, 0},
                 {181, 100, 70},
                 {-181, 100, -71},
                 {4, 1000, 15},
                 {-256, -32767, 32767}}) {
    EXPECT_EQ(balls::FixMul(c.t, c.d), c.product) << c.t << " x " << c.d;
  }
}

// (x, y) relative to the centre before and after RotateZ.
struct ZCase {
  int16_t angle, dx, dy, wantDx, wantDy;
};

// The new offsets are dx cos - dy sin and dx sin + dy cos, each term going through FixMul. At 1
// degree the cosine entry rounds to 256, so a dx of 1000 stays 1000 while y gains 15.
TEST_F(BallsTrig, RotateZCases) {
  for (ZCase c : {
           ZCase{0, 123, -45, 123, -45},
           ZCase{360, 123, -45, 123, -45},
           ZCase{720, 123, -45, 123, -45},
           ZCase{90, 100, 0, 0, 100},    // +X turns towards +Y
           ZCase{450, 100, 0, 0, 100},   // reduced modulo 360
           ZCase{1, 1000, 0, 1000, 15},  // FixMul(4, 1000) = 15
           ZCase{1, 0, -1, 1, -1},       // -FixMul(4, -1) = 1: rounding down moves it
           ZCase{180, 100, 50, -100, -50},
       }) {
    int16_t x = static_cast<int16_t>(balls::CentreX + c.dx);
    int16_t y = static_cast<int16_t>(balls::CentreY + c.dy);
    balls::RotateZ(c.angle, x, y);
    EXPECT_EQ(x - balls::CentreX, c.wantDx) << "angle " << c.angle;
    EXPECT_EQ(y - balls::CentreY, c.wantDy) << "angle " << c.angle;
  }
}

TEST_F(BallsTrig, EachRotationTurnsItsPairAboutItsCentre) {
  // A quarter turn: X turns towards Z, Y towards Z, X towards Y, each about its own centre.
  int16_t y = static_cast<int16_t>(balls::CentreY + 100), z = balls::CentreZ;
  balls::RotateX(90, y, z);
  EXPECT_EQ(y, balls::CentreY);
  EXPECT_EQ(z, balls::CentreZ + 100);

  int16_t x = static_cast<int16_t>(balls::CentreX + 100);
  z = balls::CentreZ;
  balls::RotateY(90, x, z);
  EXPECT_EQ(x, balls::CentreX);
  EXPECT_EQ(z, balls::CentreZ + 100);

  // Angle 0 leaves any pair where it is, centre or not.
  x = -7;
  z = 31000;
  // The cosine entry 256 multiplies exactly and the sine entry is 0, so no rounding creeps in even
  // this far from the centre.
  balls::RotateY(0, x, z);
  EXPECT_EQ(x, -7);
  EXPECT_EQ(z, 31000);
}

TEST_F(BallsTrig, SumsWrapAtSixteenBits) {
  // -(-10000) + 30000 = 40000 does not fit: the 16-bit two's complement result stays.
  balls::CentreX = 30000;
  int16_t x = 30000, y = static_cast<int16_t>(balls::CentreY - 10000);
  balls::RotateZ(90, x, y);
  EXPECT_EQ(x, static_cast<int16_t>(40000 - 65536));
  EXPECT_EQ(y, balls::CentreY);
}

}  // namespace
