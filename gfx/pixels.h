// Single pixels and lines in the unchained layout, on the page named by DrawPage.
#pragma once
#include <cstdint>

namespace gfx {

void PutPixel(int16_t x, int16_t y, uint8_t colour);
uint8_t GetPixel(int16_t x, int16_t y);
void DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour);

}  // namespace gfx
