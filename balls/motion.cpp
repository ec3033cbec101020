#include "balls/motion.h"

#include <cstdint>
#include <initializer_list>

#include "balls/ball_table.h"
#include "pc/processor.h"
#include "pc/runtime.h"

namespace balls {
namespace {

// Processor cycles (docs/processor_time.md).
constexpr pc::Cycles kAnimate = {100, 45};         // three axes, without new spins
constexpr pc::Cycles kScatterBall = {330, 180};    // three random draws and stores
constexpr pc::Cycles kScatterStepBall = {90, 35};  // three tested adds, zero tests, distance

int16_t Rand(uint32_t n) {
  return static_cast<int16_t>(pc::Random(n));
}

void AnimateAxis(int16_t& angle, int16_t& spin, int16_t& time, int16_t& next_spin) {
  angle = static_cast<int16_t>(angle + spin);
  if (angle < 0) angle = static_cast<int16_t>(angle + 360);
  --time;
  if (time < 0) {
    do {
      spin = static_cast<int16_t>((Rand(3) - 1) * 2);
      time = static_cast<int16_t>(Rand(250) + 50);
    } while (spin == 0);
    next_spin = 0;
  }
}

// A coordinate that has left the open interval (-2000, 2000) stops moving.
void Fly(int16_t& v, int16_t step) {
  if (v > -2000 && v < 2000) v = static_cast<int16_t>(v + step);
}

}  // namespace

void AnimateAngles() {
  AnimateAxis(AngleX, SpinX, SpinTimeX, SpinY);
  AnimateAxis(AngleY, SpinY, SpinTimeY, SpinZ);
  AnimateAxis(AngleZ, SpinZ, SpinTimeZ, SpinX);
  pc::Charge(kAnimate);
}

void ScatterStart() {
  for (int16_t i = 1; i <= BallCount; ++i) {
    VelX[i] = static_cast<int16_t>((Rand(5) - 2) * 10);
    VelY[i] = static_cast<int16_t>((Rand(5) - 2) * 10);
    VelZ[i] = static_cast<int16_t>((Rand(5) - 2) * 5);
  }
  pc::Charge(kScatterBall, static_cast<uint32_t>(BallCount > 0 ? BallCount : 0));
}

void ScatterStep() {
  for (int16_t i = 1; i <= BallCount; ++i) {
    Fly(BallX[i], VelX[i]);
    Fly(BallY[i], VelY[i]);
    Fly(BallZ[i], VelZ[i]);
    for (int16_t* v : {&BallX[i], &BallY[i], &BallZ[i]}) {
      if (*v == 0) *v = 1;
    }
    // Saturates: a long ending (keys pressed during it) must not wrap the distance.
    if (ViewDistance < INT16_MAX) ++ViewDistance;
  }
  pc::Charge(kScatterStepBall, static_cast<uint32_t>(BallCount > 0 ? BallCount : 0));
}

}  // namespace balls
