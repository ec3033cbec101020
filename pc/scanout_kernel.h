// The scan-out's inner loop: a row of index bytes through the colour table.
#pragma once
#include <cstdint>

namespace pc {

// The colours as the wide look-up takes them: three tables of bytes, blue, green and red.
struct ColourBytes {
  explicit ColourBytes(const uint32_t* colours);
  alignas(64) uint8_t blue[256], green[256], red[256];
  const uint32_t* colours;
};

// Whether the active level (pc/simd.h) has a look-up faster than the plain loop.
bool HasWideColourLookUp();
// dst[p] = colours[index[p]] for p below count, a whole vector at a time.
void LookUpColours(const uint8_t* index, uint32_t count, const ColourBytes& colours, uint32_t* dst);

}  // namespace pc
