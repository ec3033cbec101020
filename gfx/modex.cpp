// Placeholder until the display routines land.
#include "gfx/modex.h"

namespace gfx {
uint16_t DrawPage = kPage0;
void SetModeX() {}
void WaitRetrace() {}
void SetStartAddress(uint16_t) {}
void SetSplitScreen(uint16_t) {}
void SetDacEntry(uint8_t, uint8_t, uint8_t, uint8_t) {}
void ResetProgramState() { DrawPage = kPage0; }
}  // namespace gfx
