/*
 * Storage for the state the formation builders, motion, sorting and drawing share. Column entries
 * with the same index belong to one ball, while DrawOrder holds ball indices.
 */
#include "balls/ball_table.h"

namespace balls {

int16_t BallX[MaxBalls + 1];
int16_t BallY[MaxBalls + 1];
int16_t BallZ[MaxBalls + 1];
int16_t ScreenX[MaxBalls + 1];
int16_t ScreenY[MaxBalls + 1];
int16_t Depth[MaxBalls + 1];
int16_t VelX[MaxBalls + 1];
int16_t VelY[MaxBalls + 1];
int16_t VelZ[MaxBalls + 1];

int16_t BallCount = 0;
int16_t CentreX = 0;
int16_t CentreY = 45;
int16_t CentreZ = 100;
int16_t ScreenOffsetX = 0;
int16_t ScreenOffsetY = 0;
int16_t ViewDistance = 2200;
int16_t AngleX = 1, AngleY = 1, AngleZ = 1;
int16_t SpinX = 0, SpinY = 0, SpinZ = 0;
int16_t SpinTimeX = 2, SpinTimeY = 2, SpinTimeZ = 2;

int16_t SortKey[MaxBalls + 1];
int16_t DrawOrder[MaxBalls + 1];

Rect PageRect[3] = {{0, 0, 0, 0}, kFullScreen, kFullScreen};
Rect RestoreRect = {0, 0, 0, 0};

// Leaves BallCount, CentreX and ScreenOffsetX alone, since FinishFormation derives them from each
// ball list; ViewDistance keeps whatever ScatterStep raised it to.
void InitBallState() {
  CentreY = 45;
  CentreZ = 100;
  AngleX = AngleY = AngleZ = 1;
  SpinX = SpinY = SpinZ = 0;
  SpinTimeX = SpinTimeY = SpinTimeZ = 2;
  PageRect[1] = PageRect[2] = kFullScreen;
}

}  // namespace balls
