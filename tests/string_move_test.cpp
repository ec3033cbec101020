// rep movsb on the modelled bus must do exactly what its byte loop does: the same latches,
// planes and clock, and events between the same two accesses.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gfx/modex.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "pc/ports.h"
#include "pc/vga.h"

namespace {

struct Move {
  uint16_t ds, si, es, di;
  uint16_t count;
  uint16_t map_mask_word = 0x0F02;  // 3C4h
  uint16_t bit_mask_word = 0x0008;  // 3CEh
};

struct Outcome {
  std::vector<uint32_t> planes;
  std::vector<uint8_t> ram;  // B0000h-B0FFFh, reached past the window's end
  uint32_t latches = 0;
  pc::Time now = 0;
  pc::Time event_seen = -1;
  std::vector<uint32_t> reads;
};

// Runs one move on a fresh unchained machine, by rep movsb or by its byte loop; an event at
// `event_after` (from the start of the move) changes the Map Mask half-way.
Outcome Run(const Move& move, bool string_move, pc::Time event_after, bool watch_reads) {
  pc::Machine m;
  gfx::ResetProgramState();
  gfx::SetModeX();
  pc::Vga& vga = m.vga();
  for (uint32_t i = 0; i < 65536; ++i)
    for (int p = 0; p < 4; ++p)
      vga.SetPlaneByte(p, static_cast<uint16_t>(i), static_cast<uint8_t>(i * 7 + p * 61 + 3));
  pc::outpw(0x3C4, move.map_mask_word);
  pc::outpw(0x3CE, move.bit_mask_word);

  Outcome out;
  if (watch_reads) m.probes.on_read = [&out](uint32_t linear) { out.reads.push_back(linear); };
  m.Schedule(m.Now() + event_after, [&out, &m] {
    out.event_seen = m.Now();
    pc::outpw(0x3C4, 0x0502);
  });
  if (string_move) {
    pc::RepMovsb(move.ds, move.si, move.es, move.di, move.count);
  } else {
    for (uint16_t i = 0; i < move.count; ++i) {
      uint8_t b = pc::peekb(move.ds, static_cast<uint16_t>(move.si + i));
      pc::pokeb(move.es, static_cast<uint16_t>(move.di + i), b);
    }
  }
  m.probes.on_read = nullptr;
  out.now = m.Now();
  out.latches = vga.Latches();
  for (uint32_t i = 0; i < 65536; ++i) {
    uint32_t w = 0;
    for (int p = 0; p < 4; ++p)
      w |= uint32_t{vga.PlaneByte(p, static_cast<uint16_t>(i))} << (8 * p);
    out.planes.push_back(w);
  }
  out.ram.assign(m.ram() + 0xB0000, m.ram() + 0xB1000);
  return out;
}

void ExpectSame(const Move& move, pc::Time event_after, bool watch_reads = false) {
  Outcome a = Run(move, true, event_after, watch_reads);
  Outcome b = Run(move, false, event_after, watch_reads);
  EXPECT_LT(a.event_seen, a.now) << "the event comes during the move";
  EXPECT_GT(a.event_seen, 0);
  EXPECT_EQ(a.now, b.now);
  EXPECT_EQ(a.event_seen, b.event_seen);
  EXPECT_EQ(a.latches, b.latches);
  EXPECT_TRUE(a.planes == b.planes);
  EXPECT_TRUE(a.ram == b.ram);
  EXPECT_EQ(a.reads, b.reads);
}

TEST(StringMove, AllPlanesFromTheLatches) {
  ExpectSame({0xA000, 41600, 0xA000, 3200, 4480}, pc::Microseconds(500));
}

TEST(StringMove, EventBetweenTheReadAndTheWriteOfAByte) {
  // 100 ns per access: 350 ns falls after the read of the second byte.
  ExpectSame({0xA000, 1000, 0xA000, 9000, 300}, pc::Nanoseconds(350));
  ExpectSame({0xA000, 1000, 0xA000, 9000, 300}, pc::Nanoseconds(400));
  ExpectSame({0xA000, 1000, 0xA000, 9000, 300}, pc::Nanoseconds(1));
}

TEST(StringMove, ForwardOverlapRepeatsTheFirstBytes) {
  ExpectSame({0xA000, 5000, 0xA000, 5001, 2000}, pc::Microseconds(100));
  ExpectSame({0xA000, 5001, 0xA000, 5000, 2000}, pc::Microseconds(100));
}

TEST(StringMove, PlaneMaskAndBitMask) {
  Move move{0xA000, 100, 0xA000, 30000, 3000};
  move.map_mask_word = 0x0A02;
  move.bit_mask_word = 0x3C08;
  ExpectSame(move, pc::Microseconds(150));
}

TEST(StringMove, OffsetsWrapInsideTheirSegments) {
  ExpectSame({0xA000, 0xFF00, 0xA000, 0x7F80, 512}, pc::Microseconds(30));
  ExpectSame({0xA000, 0x2000, 0xA000, 0xFFF0, 64}, pc::Microseconds(5));
}

TEST(StringMove, PastTheWindowIntoMemory) {
  // AFF0:00F0 is linear AFFF0h: 16 bytes on, the run leaves the window for memory.
  ExpectSame({0xA000, 0x1000, 0xAFF0, 0x00F0, 600}, pc::Microseconds(60));
  ExpectSame({0xAFF0, 0x00F0, 0xA000, 0x1000, 600}, pc::Microseconds(60));
}

TEST(StringMove, EveryReadIsSeen) {
  ExpectSame({0xA000, 200, 0xA000, 12000, 700}, pc::Microseconds(40), true);
}

}  // namespace
