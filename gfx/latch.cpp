// Placeholder until the latched copies land.
#include "gfx/latch.h"

namespace gfx {
void LatchBegin() {}
void LatchCopy(uint16_t, uint16_t, uint16_t) {}
void LatchEnd() {}
void BuildPlaneMasks(uint16_t) {}
void LatchCopyPicture(uint16_t, uint16_t, uint16_t) {}
void LatchCopyTrail(uint16_t, uint16_t, uint16_t) {}
void LatchCopyBlock(uint16_t, uint16_t) {}
}  // namespace gfx
