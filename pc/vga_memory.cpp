// The processor's path into the four planes for the cases the inline fast path leaves out:
// chained addressing, set/reset, rotation, logical functions, write modes 1-3, read mode 1;
// and pictures stored as whole rows of plane words.
#include "pc/masked_copy_kernel.h"
#include "pc/plane_rows_kernel.h"
#include "pc/vga.h"

namespace pc {

using vga_detail::kPlaneMask;
using vga_detail::kReplicate;

namespace {
constexpr bool Chain4(const std::array<uint8_t, 8>& seq) {
  return seq[4] & 0x08;
}
constexpr bool OddEven(const std::array<uint8_t, 8>& seq) {
  return !(seq[4] & 0x04) && !(seq[4] & 0x08);
}
// Memory map select 0 or 1 decodes A0000h-AFFFFh; 2 and 3 sit at B0000h and B8000h.
constexpr bool WindowDecoded(const std::array<uint8_t, 16>& gc) {
  return ((gc[6] >> 2) & 3) <= 1;
}
}  // namespace

void Vga::UpdateMemoryPath() {
  map_mask32_ = kPlaneMask[seq_[2] & 0x0F];
  bit_mask32_ = kReplicate[gc_[8]];
  FoldWriteMasks();
  read_shift_ = 8 * (gc_[4] & 3);
  bool linear = WindowDecoded(gc_) && !Chain4(seq_) && !OddEven(seq_);
  fast_write_ = linear && (gc_[5] & 0x03) == 0 && (gc_[1] & 0x0F) == 0 && (gc_[3] & 0x1F) == 0;
  fast_read_ = linear && !(gc_[5] & 0x08);
}

void Vga::MoveLatchedSlow(uint16_t source, uint16_t dest, uint32_t count) {
  if (!fast_read_ || !fast_write_) {
    for (uint32_t i = 0; i < count; ++i) {
      uint8_t value = Read(static_cast<uint16_t>(source + i));
      Write(static_cast<uint16_t>(dest + i), value);
    }
    return;
  }
  // Nothing in the loop changes the memory path: its masks stay in registers.
  const uint32_t map_mask = map_mask32_;
  const uint32_t bit_mask = bit_mask32_;
  const int shift = read_shift_;
  uint32_t latch = latch_;
  for (uint32_t i = 0; i < count; ++i) {
    latch = vram_[static_cast<uint16_t>(source + i)];
    const auto value = static_cast<uint8_t>(latch >> shift);
    const uint32_t data = (kReplicate[value] & bit_mask) | (latch & ~bit_mask);
    uint32_t& word = vram_[static_cast<uint16_t>(dest + i)];
    word = (word & ~map_mask) | (data & map_mask);
  }
  latch_ = latch;
}

bool Vga::CopyMaskedRun(uint16_t source, uint16_t dest, const uint32_t* masks, uint32_t span,
                        uint32_t last, uint8_t last_mask) {
  if (bit_mask32_ != 0 || last >= span || uint32_t{source} + span > vram_.size() ||
      uint32_t{dest} + span > vram_.size() || (dest < source + span && source < dest + span))
    return false;
  // Every copy's data is its latches, and no copy reads a word another one writes.
  CopyMaskedWords(&vram_[dest], &vram_[source], masks, span);
  latch_ = vram_[source + last];
  seq_[2] = last_mask & 0x0F;
  map_mask32_ = kPlaneMask[seq_[2]];
  FoldWriteMasks();
  return true;
}

void Vga::StorePlaneRows(uint16_t base, uint16_t stride, const PlaneRow* rows, uint32_t count) {
  // A whole row at once: the words the row leaves alone are written back as they were.
  StorePlaneRowWords(&vram_[base], stride, rows, count, bit_mask32_, latch_ & ~bit_mask32_);
}

uint8_t Vga::ReadSlow(uint16_t offset) {
  if (!WindowDecoded(gc_)) return 0xFF;
  uint16_t address = offset;
  int plane = gc_[4] & 3;
  if (Chain4(seq_)) {
    // Chain-4: the low two address bits pick the plane; each plane uses every fourth byte.
    address = offset & 0xFFFC;
    plane = offset & 3;
  } else if (OddEven(seq_)) {
    address = offset & 0xFFFE;
    plane = (gc_[4] & 2) | (offset & 1);
  }
  latch_ = vram_[address];
  if (gc_[5] & 0x08) {
    // Colour compare: a bit is set where every plane that matters equals its compare bit.
    uint32_t care = kPlaneMask[gc_[7] & 0x0F];
    uint32_t equal = ~(latch_ ^ kPlaneMask[gc_[2] & 0x0F]) | ~care;
    return static_cast<uint8_t>(equal & equal >> 8 & equal >> 16 & equal >> 24);
  }
  return static_cast<uint8_t>(latch_ >> (8 * plane));
}

void Vga::WriteSlow(uint16_t offset, uint8_t value) {
  if (!WindowDecoded(gc_)) return;
  uint16_t address = offset;
  uint32_t planes = map_mask32_;
  if (Chain4(seq_)) {
    address = offset & 0xFFFC;
    planes &= kPlaneMask[1u << (offset & 3)];
  } else if (OddEven(seq_)) {
    address = offset & 0xFFFE;
    planes &= kPlaneMask[(offset & 1) ? 0x0A : 0x05];
  }

  int rotate = gc_[3] & 7;
  uint8_t rotated = static_cast<uint8_t>((value >> rotate | value << (8 - rotate)) & 0xFF);
  uint32_t set_reset = kPlaneMask[gc_[0] & 0x0F];
  uint32_t bit_mask = bit_mask32_;
  uint32_t data = 0;
  switch (gc_[5] & 0x03) {
    case 0: {
      uint32_t enabled = kPlaneMask[gc_[1] & 0x0F];
      data = (kReplicate[rotated] & ~enabled) | (set_reset & enabled);
      break;
    }
    case 1: {
      // The latches go back unchanged, whatever the bit mask says.
      uint32_t& word = vram_[address];
      word = (word & ~planes) | (latch_ & planes);
      return;
    }
    case 2:
      data = kPlaneMask[value & 0x0F];
      break;
    default:
      bit_mask &= kReplicate[rotated];
      data = set_reset;
      break;
  }
  switch ((gc_[3] >> 3) & 3) {
    case 1:
      data &= latch_;
      break;
    case 2:
      data |= latch_;
      break;
    case 3:
      data ^= latch_;
      break;
    default:
      break;
  }
  data = (data & bit_mask) | (latch_ & ~bit_mask);
  uint32_t& word = vram_[address];
  word = (word & ~planes) | (data & planes);
}

}  // namespace pc
