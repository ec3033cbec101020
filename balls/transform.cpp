#include "balls/transform.h"

#include "balls/ball_table.h"
#include "balls/rotate.h"
#include "pc/processor.h"

namespace balls {
namespace {

// Processor cycles (docs/processor_time.md): the rectangle copied, emptied, padded and
// clamped; and per ball three rotations, two projections, the rectangle and the stores.
constexpr pc::Cycles kTransformCall = {120, 60};
constexpr pc::Cycles kTransformBall = {970, 680};

// (D x v) / (D + z), truncated towards zero, then down to screen pixels. The divisor is
// formed in 32 bits and kept positive, so that a viewer distance pushed past the 16-bit
// range by a very long ending cannot wrap it to zero or below; in every ordinary state
// this is the 16-bit sum.
int16_t Project(int16_t distance, int16_t v, int32_t divisor, int16_t offset) {
  if (divisor < 1) divisor = 1;
  auto q = static_cast<int16_t>(static_cast<int32_t>(distance) * v / divisor);
  return static_cast<int16_t>((q >> 3) + offset);
}

}  // namespace

void TransformBalls(int16_t page) {
  RestoreRect = PageRect[page];
  Rect r = {320, 0, 240, 0};
  // The same for every ball: RotateX, RotateY and RotateZ with their look-ups made once.
  const Turn turn_x = TurnFor(AngleX), turn_y = TurnFor(AngleY), turn_z = TurnFor(AngleZ);
  const int16_t cx = CentreX, cy = CentreY, cz = CentreZ;
  const int16_t distance = ViewDistance, offset_x = ScreenOffsetX, offset_y = ScreenOffsetY;
  const int16_t count = BallCount;
  for (int16_t i = 1; i <= count; ++i) {
    int16_t x = BallX[i], y = BallY[i], z = BallZ[i];
    TurnPair(turn_x, y, z, cy, cz);
    TurnPair(turn_y, x, z, cx, cz);
    TurnPair(turn_z, x, y, cx, cy);
    int32_t divisor = int32_t{distance} + z;
    int16_t sx = Project(distance, x, divisor, offset_x);
    int16_t sy = Project(distance, y, divisor, offset_y);
    if (sx < r.XMin) r.XMin = sx;
    if (sx > r.XMax) r.XMax = sx;
    if (sy < r.YMin) r.YMin = sy;
    if (sy > r.YMax) r.YMax = sy;
    ScreenX[i] = sx;
    ScreenY[i] = sy;
    Depth[i] = z;
    DrawOrder[i] = i;
    SortKey[i] = static_cast<int16_t>(z + sy + sx / 2);
  }
  // Margins for the sprite, which reaches 18 columns right of and 17 rows below the
  // ball's position.
  if (r.XMin < 0) r.XMin = 0;
  r.XMax = static_cast<int16_t>(r.XMax + 30);
  if (r.XMax > 319) r.XMax = 319;
  if (r.YMin < 0) r.YMin = 0;
  r.YMax = static_cast<int16_t>(r.YMax + 17);
  if (r.YMax > 200) r.YMax = 200;
  if (r.YMax < r.YMin) r.YMax = static_cast<int16_t>(r.YMin + 1);
  PageRect[page] = r;
  pc::Charge(kTransformCall +
             kTransformBall * static_cast<uint32_t>(BallCount > 0 ? BallCount : 0));
}

}  // namespace balls
