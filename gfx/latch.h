// Copies between video memory areas through the VGA latches: four pixels per byte.
#pragma once
#include <array>
#include <cstdint>

#include "gfx/modex.h"
#include "pc/machine_bus.h"

namespace gfx {

// A masked block: 56 rows of 80 byte positions, four pixels (one per plane) each.
constexpr int kMaskRows = 56;
constexpr int kMaskPositions = kMaskRows * 80;
// The longest coded stream: a copy record for every position, then the end record.
constexpr int kMaskStreamSize = kMaskPositions + 2;

// Run-length coded plane masks: copy records (bit 4 clear: the Map Mask for one position),
// skip records (10h, count) and the end record (10h, 00h).
using MaskStream = std::array<uint8_t, kMaskStreamSize>;
extern MaskStream PictureMask;  // the picture's pixels
extern MaskStream TrailMask;    // the lower edge of each vertical run and the pixel below

// Raw latched copies for callers that copy several stretches in one go: LatchBegin selects
// all planes and the bit mask 0, LatchCopy moves count bytes from source to dest (offsets in
// the A000h window), LatchEnd sets the bit mask back to FFh.
void LatchBegin();
void LatchCopy(uint16_t source, uint16_t dest, uint16_t count);
void LatchEnd();
// Several LatchCopy calls one after another with nothing in between, bytes in all: the
// model takes them at once where nothing could come between their accesses. Flush ends
// them (pc/flush_check.h), before the next access (LatchEnd).
class LatchCopies {
 public:
  explicit LatchCopies(uint32_t bytes) : run_(bytes) {}
  void Copy(uint16_t source, uint16_t dest, uint16_t count) {
    run_.RepMovsb(kVideoSegment, source, kVideoSegment, dest, count);
  }
  // rows copies of count bytes, row r from source + r * source_step to dest + r * dest_step:
  // the same as a Copy for each row, in order.
  void CopyRows(uint16_t source, uint16_t dest, uint16_t count, uint32_t rows, int32_t source_step,
                int32_t dest_step) {
    run_.RepMovsbRows(kVideoSegment, source, kVideoSegment, dest, count, rows, source_step,
                      dest_step);
  }
  void Flush() { run_.Flush(); }

 private:
  pc::MoveRun run_;
};

// Codes the kMaskPositions raw mask bytes at the start of the stream in place.
void RunLengthCode(MaskStream& stream);

void BuildPlaneMasks(uint16_t top);
void LatchCopyPicture(uint16_t source, uint16_t dest, uint16_t count);
void LatchCopyTrail(uint16_t source, uint16_t dest, uint16_t count);
void LatchCopyBlock(uint16_t source, uint16_t dest);

}  // namespace gfx
