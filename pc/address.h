// Real-mode addresses: 1 MB addressed as segment:offset with a 20-bit wrap. The 64 KB window
// at A000:0000 belongs to the VGA; everything else is plain RAM inside the model.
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

constexpr uint32_t Linear(uint16_t seg, uint16_t off) {
  return ((static_cast<uint32_t>(seg) << 4) + off) & (kMemorySize - 1);
}

}  // namespace pc
