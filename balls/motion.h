// The changing spins of the rotation and the scatter that throws the balls apart at the end.
#pragma once

namespace balls {

// Once per frame: advances the angles and, when an axis's time runs out, chooses its new
// spin (which stops the next axis in the cycle X, Y, Z, X).
void AnimateAngles();

// Once, when the ending begins: random velocities for every live ball.
void ScatterStart();

// Once per frame of the ending: moves the balls and flattens the perspective.
void ScatterStep();

}  // namespace balls
