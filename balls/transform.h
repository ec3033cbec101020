// The per-frame pipeline: rotate every ball about the centre, project it, and collect the
// rectangle the balls will cover in the page being drawn.
#pragma once
#include <cstdint>

namespace balls {

// page is 1 for the first display page, 2 for the second. Fills ScreenX, ScreenY, Depth,
// SortKey and DrawOrder (= 1..BallCount), moves PageRect[page] into RestoreRect and leaves
// the padded new PageRect[page].
void TransformBalls(int16_t page);

}  // namespace balls
