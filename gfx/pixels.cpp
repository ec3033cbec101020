// Placeholder until the pixel routines land.
#include "gfx/pixels.h"

namespace gfx {
void PutPixel(int16_t, int16_t, uint8_t) {}
uint8_t GetPixel(int16_t, int16_t) { return 0; }
void DrawLine(int16_t, int16_t, int16_t, int16_t, uint8_t) {}
}  // namespace gfx
