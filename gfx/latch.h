// Copies between video memory areas through the VGA latches: four pixels per byte.
#pragma once
#include <cstdint>

namespace gfx {

// Raw latched copies for callers that copy several stretches in one go: LatchBegin selects
// all planes and the bit mask 0, LatchCopy moves count bytes from source to dest (offsets in
// the A000h window), LatchEnd sets the bit mask back to FFh.
void LatchBegin();
void LatchCopy(uint16_t source, uint16_t dest, uint16_t count);
void LatchEnd();

void BuildPlaneMasks(uint16_t top);
void LatchCopyPicture(uint16_t source, uint16_t dest, uint16_t count);
void LatchCopyTrail(uint16_t source, uint16_t dest, uint16_t count);
void LatchCopyBlock(uint16_t source, uint16_t dest);

}  // namespace gfx
