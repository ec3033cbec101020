// A ball goes into video memory as whole rows of plane words (through the wide loop of
// every level) when nothing can come between its stores; it must leave every plane byte,
// the clock, the registers and any event that falls due exactly as the plane-by-plane byte
// stores do. Tracing the ports makes the drawing take the byte-store way, so each case runs
// both ways on fresh machines and compares.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "balls/ball_table.h"
#include "balls/sprites.h"
#include "case_names.h"
#include "gfx/modex.h"
#include "pc/bios.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "pc/ports.h"
#include "pc/simd.h"
#include "pc/vga.h"

namespace {

struct Outcome {
  std::vector<uint8_t> planes;
  pc::Time now = 0;
  pc::Time event_seen_at = -1;
  uint8_t map_mask = 0;
};

struct BallCase {
  int16_t x, y, depth;
  uint8_t bit_mask;
  pc::Time event_after;  // from the first store's moment; -1: no event
};

Outcome Draw(const BallCase& c, bool byte_stores) {
  pc::Machine m;
  gfx::ResetProgramState();
  balls::ResetProgramState();
  pc::bios::SetVideoMode(0x13);
  gfx::SetModeX();
  // Something under the ball, and latches that differ from it.
  for (int plane = 0; plane < 4; ++plane)
    for (uint32_t off = 0; off < 0x10000; off += 3)
      m.vga().SetPlaneByte(plane, static_cast<uint16_t>(off), static_cast<uint8_t>(off + plane));
  pc::outpw(0x3C4, 0x0F02);
  pc::peekb(0xA000, 0x1233);  // a word that was set: latches that are not zero
  pc::outpw(0x3CE, static_cast<uint16_t>(c.bit_mask << 8 | 0x08));
  Outcome out;
  if (c.event_after >= 0)
    m.Schedule(m.Now() + c.event_after, [&out, &m] { out.event_seen_at = m.Now(); });
  m.probes.trace_ports = byte_stores;
  balls::DrawBall(c.x, c.y, c.depth);
  m.probes.trace_ports = false;
  out.now = m.Now();
  out.map_mask = m.vga().SequencerReg(2);
  for (int plane = 0; plane < 4; ++plane)
    for (uint32_t off = 0; off < 0x10000; ++off)
      out.planes.push_back(m.vga().PlaneByte(plane, static_cast<uint16_t>(off)));
  return out;
}

class BallPlaneWords : public ::testing::TestWithParam<BallCase> {};

TEST_P(BallPlaneWords, SameAsByteStores) {
  const Outcome bytes = Draw(GetParam(), true);
  // The rows of words go through the wide loop of each level.
  for (pc::SimdLevel level : pc::AvailableSimdLevels()) {
    SCOPED_TRACE(std::string(pc::SimdLevelName(level)));
    pc::ScopedSimdLevel scoped(level);
    const Outcome words = Draw(GetParam(), false);
    EXPECT_TRUE(words.planes == bytes.planes);
    EXPECT_EQ(words.now, bytes.now);
    EXPECT_EQ(words.map_mask, bytes.map_mask);
    EXPECT_EQ(words.event_seen_at, bytes.event_seen_at);
  }
}

std::vector<BallCase> Cases() {
  std::vector<BallCase> cases;
  // Every size (depth 7 - size) x 128 and every column phase.
  for (int size = 1; size <= 8; ++size)
    for (int16_t x = 100; x < 104; ++x)
      cases.push_back({x, 120, static_cast<int16_t>((7 - size) * 128), 0xFF, -1});
  // The edges of the accepted positions, a Bit Mask that keeps latch bits, and an event that
  // falls due in the middle of the ball's stores (the byte-store way then runs it between
  // the same two accesses) or just after them.
  cases.push_back({0, 40, -1, 0xFF, -1});
  cases.push_back({300, 240, -1, 0xFF, -1});
  cases.push_back({101, 90, -1, 0x5A, -1});
  cases.push_back({102, 90, -1, 0xFF, pc::Microseconds(5)});
  cases.push_back({102, 90, -1, 0xFF, pc::Microseconds(26)});
  return cases;
}

std::string Name(const ::testing::TestParamInfo<BallCase>& p) {
  const BallCase& c = p.param;
  std::string name = test_names::Printf("x%d_y%d_depth%s%d_mask%02X", c.x, c.y,
                                        c.depth < 0 ? "_minus" : "", std::abs(c.depth), c.bit_mask);
  if (c.event_after >= 0)
    name += test_names::Printf("_event_after_%lldns", static_cast<long long>(c.event_after));
  return name;
}

INSTANTIATE_TEST_SUITE_P(Balls, BallPlaneWords, ::testing::ValuesIn(Cases()), Name);

}  // namespace
