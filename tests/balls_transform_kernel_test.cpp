// The balls' rotation and projection at every level of wide loops the processor has gives
// the plain loop's screen positions, depths and keys: random points and angles, runs shorter
// than a vector and with a tail, and the edges of the arithmetic (sums that wrap at 16 bits,
// divisors of 1, 0 and below, quotients past 16 bits, negative keys halved towards zero).
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "balls/transform_kernel.h"
#include "balls/trig.h"
#include "pc/machine.h"
#include "pc/simd.h"

namespace {

struct Columns {
  explicit Columns(uint32_t n) : x(n), y(n), z(n), sx(n), sy(n), depth(n), key(n) {}
  std::vector<int16_t> x, y, z, sx, sy, depth, key;
  balls::BallColumns View() {
    return {x.data(), y.data(), z.data(), sx.data(), sy.data(), depth.data(), key.data()};
  }
};

TEST(BallsTransformKernel, EveryLevelGivesThePlainResults) {
  pc::Machine machine;  // the tables' set-up charges its time
  balls::BuildTrigTables();
  std::mt19937 rng(7);
  auto any = [&rng] { return static_cast<int16_t>(rng()); };
  auto near = [&rng](int spread) {
    return static_cast<int16_t>(static_cast<int>(rng() % (2 * spread + 1)) - spread);
  };
  auto turn = [&rng] { return balls::TurnFor(static_cast<int16_t>(rng() % 720)); };
  struct Frame {
    balls::TransformFrame frame;
    bool wild;  // points anywhere in 16 bits, not near the centre
  };
  std::vector<Frame> frames;
  for (int i = 0; i < 40; ++i) {
    frames.push_back({{turn(), turn(), turn(), static_cast<int16_t>(500 + near(200)), near(100),
                       near(100), static_cast<int16_t>(600 + near(400)), near(200), near(200)},
                      false});
  }
  // Extremes: divisors that reach 0 and below, turns of any 16-bit value, wild centres.
  frames.push_back({{{256, 0}, {256, 0}, {256, 0}, 0, 0, 0, 1, 0, 0}, true});
  frames.push_back({{{-256, 0}, {0, 256}, {0, -256}, 0, 0, 0, -300, 7, -7}, true});
  frames.push_back(
      {{{any(), any()}, {any(), any()}, {any(), any()}, any(), any(), any(), any(), any(), any()},
       true});
  frames.push_back({{turn(), turn(), turn(), any(), any(), any(), 32767, 32767, -32768}, true});
  for (pc::SimdLevel level : pc::AvailableSimdLevels()) {
    SCOPED_TRACE(pc::SimdLevelName(level));
    const pc::ScopedSimdLevel at(level);
    for (const Frame& f : frames) {
      for (uint32_t n : {1u, 3u, 4u, 7u, 8u, 9u, 16u, 33u, 100u}) {
        Columns in(n);
        for (uint32_t k = 0; k < n; ++k) {
          in.x[k] = f.wild ? any() : static_cast<int16_t>(f.frame.centre_x + near(900));
          in.y[k] = f.wild ? any() : static_cast<int16_t>(f.frame.centre_y + near(900));
          in.z[k] = f.wild ? any() : static_cast<int16_t>(f.frame.centre_z + near(900));
        }
        Columns plain = in, wide = in;
        balls::TransformBallRunPlain(f.frame, plain.View(), n);
        balls::TransformBallRun(f.frame, wide.View(), n);
        SCOPED_TRACE(testing::Message() << "balls " << n << " distance " << f.frame.distance);
        EXPECT_EQ(wide.sx, plain.sx);
        EXPECT_EQ(wide.sy, plain.sy);
        EXPECT_EQ(wide.depth, plain.depth);
        EXPECT_EQ(wide.key, plain.key);
        EXPECT_EQ(wide.x, in.x);  // the model points stay as they were
      }
    }
  }
}

}  // namespace
