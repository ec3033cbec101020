// The ball table and the scalars of the ball engine: model points, this frame's projection,
// the scatter velocities, the rotation state and the rectangles the balls cover.
#pragma once
#include <cstdint>

namespace balls {

constexpr int16_t MaxBalls = 100;

// The nine columns of the ball table, used 1..MaxBalls (entry 0 is unused).
extern int16_t BallX[MaxBalls + 1];
extern int16_t BallY[MaxBalls + 1];  // grows downwards on the screen
extern int16_t BallZ[MaxBalls + 1];  // grows away from the viewer
extern int16_t ScreenX[MaxBalls + 1];
extern int16_t ScreenY[MaxBalls + 1];  // ball-area rows: row 0 is page row 40
extern int16_t Depth[MaxBalls + 1];
extern int16_t VelX[MaxBalls + 1];
extern int16_t VelY[MaxBalls + 1];
extern int16_t VelZ[MaxBalls + 1];

extern int16_t BallCount;
extern int16_t CentreX;
extern int16_t CentreY;
extern int16_t CentreZ;
extern int16_t ScreenOffsetX;
extern int16_t ScreenOffsetY;
extern int16_t ViewDistance;
extern int16_t AngleX, AngleY, AngleZ;  // whole degrees, never negative
extern int16_t SpinX, SpinY, SpinZ;     // -2, 0 or 2 degrees per frame
extern int16_t SpinTimeX, SpinTimeY, SpinTimeZ;

// The back-to-front order: keys ascending, DrawOrder names the ball of each key.
extern int16_t SortKey[MaxBalls + 1];
extern int16_t DrawOrder[MaxBalls + 1];

// Screen columns and ball-area rows.
struct Rect {
  int16_t XMin, XMax, YMin, YMax;
  bool operator==(const Rect&) const = default;
};
constexpr Rect kFullScreen = {0, 319, 0, 239};

extern Rect PageRect[3];  // per display page, used 1..2
extern Rect RestoreRect;  // what to repair in the page being drawn

// The ball state the set-up starts the show with (centre, angles 1, spins 0, times 2, both
// page rectangles the full screen).
void InitBallState();

// Load-time values of this folder's variables.
void ResetProgramState();

}  // namespace balls
