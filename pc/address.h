// Real-mode addresses: 1 MB addressed as segment:offset with a 20-bit wrap. The 64 KB window
// at A000:0000 belongs to the VGA; the rest is memory inside the model, RAM below C0000h and
// ROM from there up (read as memory, writes ignored).
#pragma once
#include <cstdint>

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
constexpr uint32_t kRomStart = 0xC0000;

// Whether the linear bytes first..last (inclusive, before the 20-bit wrap) are all memory
// the processor reads straight: none in the VGA's window, and no wrap among them.
constexpr bool ReadsPlainMemory(uint32_t first, uint32_t last) {
  return last < kMemorySize && (last < kVideoWindow || first >= kVideoWindow + kVideoWindowSize);
}
// The same for writes, which also do not reach the ROM.
constexpr bool WritesPlainRam(uint32_t first, uint32_t last) {
  return ReadsPlainMemory(first, last) && last < kRomStart;
}

constexpr uint32_t Linear(uint16_t seg, uint16_t off) {
  return ((static_cast<uint32_t>(seg) << 4) + off) & (kMemorySize - 1);
}

}  // namespace pc
