// The rows of a latched copy from one area of the planes to another (MoveRun::RepMovsbRows).
#pragma once
#include <cstdint>

namespace pc {

// For each of rows rows r, in order: the count words at words + source + r * source_step to
// words + dest + r * dest_step. No row's two stretches overlap; a row may read words an
// earlier row wrote. A whole vector at a time, the last of a row overlapping the one before.
void CopyWordRows(uint32_t* words, uint32_t source, uint32_t dest, uint32_t count, uint32_t rows,
                  int32_t source_step, int32_t dest_step);

}  // namespace pc
