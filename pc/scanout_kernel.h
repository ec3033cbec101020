// The scan-out's inner loops: a row of index bytes through the colour table, whole or only
// where it may have changed since the row was last shown.
#pragma once
#include <cstdint>
#include <cstring>

namespace pc {

// The colours as the wide look-up takes them: three tables of bytes, blue, green and red.
// (Only the wide look-up reads the bytes: the other levels leave them unset.)
struct ColourBytes {
  explicit ColourBytes(const uint32_t* colours);
  alignas(64) uint8_t blue[256], green[256], red[256];
  const uint32_t* colours;
};

// The plain loop, four indices at a time: GCC's vectors of this loop (32-bit inserts) took
// twice as long as the scalar loads.
inline void LookUpColoursPlain(const uint8_t* index, uint32_t count, const uint32_t* colours,
                               uint32_t* dst) {
  uint32_t p = 0;
  for (; p + 4 <= count; p += 4) {
    uint32_t four;
    std::memcpy(&four, index + p, 4);
    dst[p] = colours[four & 0xFF];
    dst[p + 1] = colours[four >> 8 & 0xFF];
    dst[p + 2] = colours[four >> 16 & 0xFF];
    dst[p + 3] = colours[four >> 24];
  }
  for (; p < count; ++p) dst[p] = colours[index[p]];
}

// Whether the active level (pc/simd.h) has a look-up faster than the plain loop.
bool HasWideColourLookUp();
// dst[p] = colours[index[p]] for p below count, a whole vector at a time.
void LookUpColours(const uint8_t* index, uint32_t count, const ColourBytes& colours, uint32_t* dst);

// The colour entries that differ from those the shown rows were looked up with: none, or
// first..first + span (a range holding every changed entry, perhaps more).
struct ChangedColours {
  bool any = false;
  uint8_t first = 0, span = 0;
};

// The same for a row whose last look-up left dst as colours' former values of shown[]:
// only the pixels (or blocks of them) whose index differs from shown or whose colour may have
// changed are looked up again, and shown takes the new indices. The pixels come out as
// LookUpColours's. `count` may span rows that lie one after another.
using RefreshColoursFn = void (*)(const uint8_t* index, uint32_t count, const ColourBytes& colours,
                                  ChangedColours changed, uint8_t* shown, uint32_t* dst);
// The active level's build of it, chosen once for a frame's rows.
RefreshColoursFn PickRefreshColours();

}  // namespace pc
