#include "balls/transform.h"

#include "balls/ball_table.h"
#include "balls/rotate.h"
#include "balls/transform_kernel.h"
#include "pc/processor.h"

namespace balls {
namespace {

// Processor cycles (docs/processor_time.md): the rectangle copied, emptied, padded and
// clamped; and per ball three rotations, two projections, the rectangle and the stores.
constexpr pc::Cycles kTransformCall = {120, 60};
constexpr pc::Cycles kTransformBall = {970, 680};

}  // namespace

void TransformBalls(int16_t page) {
  RestoreRect = PageRect[page];
  Rect r = {320, 0, 240, 0};
  // The same for every ball: RotateX, RotateY and RotateZ with their look-ups made once.
  const TransformFrame frame = {TurnFor(AngleX), TurnFor(AngleY), TurnFor(AngleZ),
                                CentreX,         CentreY,         CentreZ,
                                ViewDistance,    ScreenOffsetX,   ScreenOffsetY};
  const int16_t count = BallCount;
  if (count > 0) {
    TransformBallRun(
        frame, {BallX + 1, BallY + 1, BallZ + 1, ScreenX + 1, ScreenY + 1, Depth + 1, SortKey + 1},
        static_cast<uint32_t>(count));
  }
  for (int16_t i = 1; i <= count; ++i) {
    const int16_t sx = ScreenX[i], sy = ScreenY[i];
    if (sx < r.XMin) r.XMin = sx;
    if (sx > r.XMax) r.XMax = sx;
    if (sy < r.YMin) r.YMin = sy;
    if (sy > r.YMax) r.YMax = sy;
    DrawOrder[i] = i;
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
