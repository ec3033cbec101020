// A run of stores through one segment must leave the machine as the same pokeb calls do:
// planes, memory and clock, with events between the same two accesses.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gfx/modex.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "pc/ports.h"
#include "pc/vga.h"

namespace {

struct Store {
  uint16_t off;
  uint8_t value;
};

struct Outcome {
  std::vector<uint8_t> planes;
  std::vector<uint8_t> ram;  // AFFF0h-B0FFFh: the window's end and the memory above it
  pc::Time now = 0;
  // Stays -1 when the stores end before the event is due.
  pc::Time event_seen = -1;
};

// Builds a new machine with the same contents on each call, so two calls that differ only in `run`
// can be compared byte for byte.
Outcome Run(uint16_t seg, const std::vector<Store>& stores, uint32_t announced, bool run,
            pc::Time event_after, uint16_t map_mask_word, uint16_t bit_mask_word) {
  pc::Machine m;
  gfx::ResetProgramState();
  gfx::SetModeX();
  pc::Vga& vga = m.vga();
  // Gives the four planes different bytes at an offset: 118, 135, 152 and 169 at 1234, which the
  // read below latches.
  for (uint32_t i = 0; i < 65536; ++i)
    for (int p = 0; p < 4; ++p)
      vga.SetPlaneByte(p, static_cast<uint16_t>(i), static_cast<uint8_t>(i * 3 + p * 17));
  pc::outpw(0x3C4, map_mask_word);
  pc::outpw(0x3CE, bit_mask_word);
  (void)pc::peekb(0xA000, 1234);  // latches that differ by plane
  Outcome out;
  // Due relative to the clock after the setup. It enables planes 0 and 2, so a store made on the
  // wrong side of the event changes other planes and the comparison shows it.
  m.Schedule(m.Now() + event_after, [&out, &m] {
    out.event_seen = m.Now();
    pc::outpw(0x3C4, 0x0502);
  });
  if (run) {
    pc::StoreRun es(seg, announced);
    for (const Store& s : stores) es.pokeb(s.off, s.value);
    es.Flush();
  } else {
    for (const Store& s : stores) pc::pokeb(seg, s.off, s.value);
  }
  out.now = m.Now();
  for (uint32_t i = 0; i < 65536; ++i)
    for (int p = 0; p < 4; ++p) out.planes.push_back(vga.PlaneByte(p, static_cast<uint16_t>(i)));
  out.ram.assign(m.ram() + 0xAFFF0, m.ram() + 0xB1000);
  return out;
}

void ExpectSame(uint16_t seg, const std::vector<Store>& stores, uint32_t announced,
                pc::Time event_after, uint16_t map_mask_word = 0x0402,
                uint16_t bit_mask_word = 0xFF08) {
  Outcome a = Run(seg, stores, announced, true, event_after, map_mask_word, bit_mask_word);
  Outcome b = Run(seg, stores, announced, false, event_after, map_mask_word, bit_mask_word);
  EXPECT_EQ(a.now, b.now);
  EXPECT_EQ(a.event_seen, b.event_seen);
  EXPECT_TRUE(a.planes == b.planes);
  EXPECT_TRUE(a.ram == b.ram);
}

// Consecutive stores get different values, so a lost or swapped one shows. Offsets wrap at 16
// bits.
std::vector<Store> Pattern(uint16_t first, int n, int step) {
  std::vector<Store> s;
  for (int i = 0; i < n; ++i)
    s.push_back({static_cast<uint16_t>(first + i * step), static_cast<uint8_t>(20 + i)});
  return s;
}

TEST(StoreRun, StoresBeforeTheNextEvent) {
  ExpectSame(0xA000, Pattern(3000, 40, 80), 40, pc::Microseconds(50));
}

TEST(StoreRun, AnEventDuringTheRunComesBetweenTheSameStores) {
  // At 100 ns a store, 1250 ns falls after the twelfth store and 1 ns within the first.
  ExpectSame(0xA4B0, Pattern(3000, 40, 80), 40, pc::Nanoseconds(1250));
  ExpectSame(0xA4B0, Pattern(3000, 40, 80), 40, pc::Nanoseconds(1));
}

// All planes, with bits 5Ah from the data and the rest from the latches: 14h over plane 0's latch
// 76h gives 34h.
TEST(StoreRun, BitMaskAndLatches) {
  ExpectSame(0xA960, Pattern(100, 30, 81), 30, pc::Microseconds(50), 0x0F02, 0x5A08);
}

TEST(StoreRun, StoresPastTheWindowGoToMemoryAtNoCost) {
  // AED8:F000 and on is linear BDD80h: above the window.
  ExpectSame(0xAED8, Pattern(0xFF00, 40, 0x40), 40, pc::Microseconds(50));
  // The first 32 stores fill AFFE0h-AFFFFh, the last 8 go to B0000h-B0007h.
  ExpectSame(0xAFF0, Pattern(0x00E0, 40, 1), 40, pc::Microseconds(50));
}

TEST(StoreRun, MoreOrFewerStoresThanAnnounced) {
  ExpectSame(0xA000, Pattern(3000, 40, 80), 25, pc::Microseconds(50));
  // 3050 ns falls after store 30, among those beyond the 25 announced.
  ExpectSame(0xA000, Pattern(3000, 40, 80), 25, pc::Nanoseconds(3050));
  // The clock must count the 20 stores made, not the 40 announced.
  ExpectSame(0xA000, Pattern(3000, 20, 80), 40, pc::Microseconds(50));
}

}  // namespace
