// The inner loop of a run of latched copies through their own Map Masks with the Bit Mask
// 0 (Vga::CopyMaskedRun): each position takes the planes its mask selects from the source.
#pragma once
#include <cstdint>

namespace pc {

// For each k < count: dest[k] = (dest[k] & ~masks[k]) | (source[k] & masks[k]), a whole
// vector at a time. The two areas must not overlap.
void CopyMaskedWords(uint32_t* dest, const uint32_t* source, const uint32_t* masks, uint32_t count);

}  // namespace pc
