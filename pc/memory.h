// Real-mode memory: 1 MB addressed as segment:offset with a 20-bit wrap. The 64 KB window at
// A000:0000 belongs to the VGA; everything else is plain RAM inside the model.
#pragma once
#include <cstdint>
#include <cstring>

namespace pc {

struct FarPtr {
  uint16_t seg = 0;
  uint16_t off = 0;
  bool IsNil() const { return seg == 0 && off == 0; }
  bool operator==(const FarPtr&) const = default;
};

constexpr uint32_t kMemorySize = 1u << 20;
constexpr uint32_t kConventionalEnd = 0xA0000;  // 640 KB
constexpr uint32_t kVideoWindow = 0xA0000;
constexpr uint32_t kVideoWindowSize = 0x10000;

constexpr uint32_t Linear(uint16_t seg, uint16_t off) {
  return ((static_cast<uint32_t>(seg) << 4) + off) & (kMemorySize - 1);
}

// The byte and word accessors are inline (defined in pc/machine_bus.h, which the end of
// this file brings in): they are the program's hottest path.
inline uint8_t peekb(uint16_t seg, uint16_t off);
inline void pokeb(uint16_t seg, uint16_t off, uint8_t value);
// Words are little-endian, the low byte first; the offset wraps inside the segment as on
// the 8086.
inline uint16_t peekw(uint16_t seg, uint16_t off);
inline void pokew(uint16_t seg, uint16_t off, uint16_t value);
// rep movsb: count bytes from ds:si to es:di, ascending, one read and one write each.
inline void RepMovsb(uint16_t ds, uint16_t si, uint16_t es, uint16_t di, uint16_t count);
uint32_t peekd(uint16_t seg, uint16_t off);
void poked(uint16_t seg, uint16_t off, uint32_t value);

// A read that a wait loop makes of memory an interrupt handler writes (the BIOS tick count):
// a delivery point for interrupts, and the clock moves on to the next device event.
uint32_t PollDword(uint16_t seg, uint16_t off);

}  // namespace pc

#include "pc/machine_bus.h"  // the inline accessors' definitions
