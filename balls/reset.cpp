/*
 * Puts the ball variables back to their load-time values, calling InitBallState for the part it
 * covers and setting the rest directly.
 */
#include <algorithm>
#include <initializer_list>
#include <iterator>

#include "balls/ball_table.h"
#include "balls/formations.h"
#include "balls/trig.h"

namespace balls {

void ResetProgramState() {
  for (int16_t* column :
       {BallX, BallY, BallZ, ScreenX, ScreenY, Depth, VelX, VelY, VelZ, SortKey, DrawOrder}) {
    // The list holds bare pointers without lengths, so the size is spelt out, entry 0 included.
    std::fill(column, column + MaxBalls + 1, int16_t{0});
  }
  BallCount = 0;
  CentreX = 0;
  ScreenOffsetX = 0;
  ScreenOffsetY = 0;
  ViewDistance = 2200;
  InitBallState();
  PageRect[0] = RestoreRect = Rect{0, 0, 0, 0};
  // Until the tables are filled again, TurnFor returns zero for both cosine and sine.
  std::fill(std::begin(SinTable), std::end(SinTable), int16_t{0});
  std::fill(std::begin(CosTable), std::end(CosTable), int16_t{0});
  NextFormation = BuildFormation1;
  FormationStep = 0;
  FormationHold = 0;
}

}  // namespace balls
