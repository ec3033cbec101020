// The three formations of balls, their builders and their life cycle: rise into view,
// hold while turning, sink away, and be replaced by the next one in the ring 1, 2, 3.
#pragma once
#include <cstdint>

namespace balls {

// The word (longer on a fast machine), the area code, the subscriber number. Each loads
// its balls into the ball table (scaled by 8/5, at Z 200), sets CentreX, ScreenOffsetX,
// NextFormation, FormationStep -1 and FormationHold 1000, then after a retrace wait its
// colour ramp in entries 20..41.
void BuildFormation1();
void BuildFormation2();
void BuildFormation3();

extern void (*NextFormation)();
extern int16_t FormationStep;  // change of ScreenOffsetY per frame: -1 rise, 0 hold, +1 sink
extern int16_t FormationHold;  // frames left to hold

// Once per frame, before AnimateAngles. When a sinking formation has left the screen, it
// builds the next one and resets the rotation and both page rectangles.
void AdvanceFormation();

}  // namespace balls
