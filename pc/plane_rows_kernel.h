// The inner loop of pictures stored as whole rows of plane words (Vga::StorePlaneRows).
#pragma once
#include <cstdint>

#include "pc/vga.h"

namespace pc {

// For each of count rows, at words + r * stride: every word of the row takes
// (word & ~planes) | (colours & bit_mask) | (from_latch & planes), a whole vector at a time.
void StorePlaneRowWords(uint32_t* words, uint32_t stride, const Vga::PlaneRow* rows, uint32_t count,
                        uint32_t bit_mask, uint32_t from_latch);

}  // namespace pc
