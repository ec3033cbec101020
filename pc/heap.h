// The DOS heap in conventional memory: blocks from the end of the program's image to 640 KB.
// Blocks are paragraph aligned and returned as segment:0000.
#pragma once
#include <cstdint>
#include <vector>

#include "pc/memory.h"

namespace pc {

// The program's image (vectors, BIOS data, DOS, the program with its data and stack) ends
// here; the heap spans 563,712 bytes (550.5 KB) up to 640 KB.
constexpr uint16_t kHeapStartSegment = 0x1660;
constexpr uint16_t kHeapEndSegment = 0xA000;

class Heap {
 public:
  Heap();
  // Returns nil when no free block is large enough.
  FarPtr Allocate(uint32_t bytes);
  // Releases a block given with the size it was allocated with; a pointer that is not an
  // allocated block is ignored.
  void Release(FarPtr block, uint32_t bytes);
  uint32_t LargestFree() const;  // MaxAvail
  uint32_t TotalFree() const;    // MemAvail
  bool IsAllocated(uint32_t linear_begin, uint32_t linear_end) const;

 private:
  struct Range {
    uint32_t begin, end;  // paragraphs
  };
  std::vector<Range> free_;  // sorted, coalesced
  std::vector<Range> used_;
};

FarPtr GetMem(uint32_t bytes);
void FreeMem(FarPtr block, uint32_t bytes);
uint32_t MaxAvail();
uint32_t MemAvail();

}  // namespace pc
