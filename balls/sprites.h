// Drawing the balls: one pre-shaded picture per ball, its size chosen by depth, written
// plane by plane into the page being drawn, back to front.
#pragma once
#include <cstdint>

namespace balls {

// x: screen column of the ball's position, y: its page row, d: its depth. Draws nothing
// unless 40 <= y <= 240 and 0 <= x <= 300, or when d >= 896 (too far for the smallest).
// Leaves the Map Mask selecting plane x mod 4.
void DrawBall(int16_t x, int16_t y, int16_t d);

// The picture size 1..8 for a depth, 0 when nothing is drawn.
int SizeForDepth(int16_t d);

// Every live ball, DrawOrder[BallCount] first and DrawOrder[1] last (on top).
void DrawBalls();

}  // namespace balls
