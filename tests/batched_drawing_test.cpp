// Glyphs, lines, pixel reads, palette uploads, runs of latched copies, masked copies, a frame's
// balls and the text line's clearing go to the VGA at once when nothing can come between their
// accesses; they must leave every plane byte, the DAC, the clock, the registers and any event that
// falls due (with what it sees of the planes) exactly as the single accesses do. Tracing the ports
// and watching the reads makes the drawing take the single way, so each case runs both ways on
// fresh machines and compares.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "balls/ball_table.h"
#include "balls/sprites.h"
#include "driver/frame_loop.h"
#include "driver/palette.h"
#include "driver/typing.h"
#include "gfx/glyphs.h"
#include "gfx/latch.h"
#include "gfx/modex.h"
#include "gfx/pixels.h"
#include "pc/bios.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "pc/ports.h"
#include "pc/simd.h"
#include "pc/vga.h"

namespace {

struct Outcome {
  std::vector<uint8_t> planes;
  std::vector<uint8_t> dac;
  pc::Time now = 0;
  pc::Time busy = 0;  // the processor's time charged
  uint8_t map_mask = 0;
  uint8_t sequencer_index = 0;
  uint8_t graphics_index = 0, read_map = 0;
  uint32_t latches = 0;
  pc::Time event_seen_at = -1;
  uint64_t planes_seen_by_event = 0;
};

struct DrawCase {
  const char* name;
  void (*draw)();
  uint8_t bit_mask;
  pc::Time event_after;  // from the drawing's start; -1: no event
};

uint64_t PlanesHash(const pc::Vga& vga) {
  uint64_t h = 1469598103934665603u;
  for (int plane = 0; plane < 4; ++plane)
    for (uint32_t off = 0; off < 0x10000; ++off)
      h = (h ^ vga.PlaneByte(plane, static_cast<uint16_t>(off))) * 1099511628211u;
  return h;
}

Outcome Draw(const DrawCase& c, bool single_accesses) {
  pc::Machine m;
  gfx::ResetProgramState();
  gfx::InitGlyphs();
  driver::ResetPaletteState();
  pc::bios::SetVideoMode(0x13);
  gfx::SetModeX();
  // Something under the drawing, latches that differ from it, and a palette to move.
  for (int plane = 0; plane < 4; ++plane)
    for (uint32_t off = 0; off < 0x10000; off += 3)
      m.vga().SetPlaneByte(plane, static_cast<uint16_t>(off), static_cast<uint8_t>(off + plane));
  for (int i = 0; i < 256; ++i)
    for (int k = 0; k < 3; ++k)
      driver::ShadowPalette[i][k] = static_cast<uint8_t>((i * 3 + k) & 63);
  pc::outpw(pc::ports::kSequencerIndex, 0x0F02);
  pc::peekb(gfx::kVideoSegment, 0x1233);  // a word that was set: latches that are not zero
  pc::outpw(pc::ports::kGraphicsIndex, static_cast<uint16_t>(c.bit_mask << 8 | 0x08));
  Outcome out;
  if (c.event_after >= 0) {
    m.Schedule(m.Now() + c.event_after, [&out, &m] {
      out.event_seen_at = m.Now();
      out.planes_seen_by_event = PlanesHash(m.vga());
    });
  }
  m.probes.trace_ports = single_accesses;
  if (single_accesses) m.probes.on_read = [](uint32_t) {};
  c.draw();
  m.probes.trace_ports = false;
  m.probes.on_read = nullptr;
  out.now = m.Now();
  out.busy = m.processor().busy();
  out.map_mask = m.vga().SequencerReg(2);
  out.latches = m.vga().Latches();
  out.sequencer_index = pc::inp(pc::ports::kSequencerIndex);
  out.graphics_index = pc::inp(pc::ports::kGraphicsIndex);
  out.read_map = m.vga().GraphicsReg(4);
  for (int plane = 0; plane < 4; ++plane)
    for (uint32_t off = 0; off < 0x10000; ++off)
      out.planes.push_back(m.vga().PlaneByte(plane, static_cast<uint16_t>(off)));
  for (int i = 0; i < 256; ++i) {
    const pc::Vga::Rgb e = m.vga().DacEntry(static_cast<uint8_t>(i));
    out.dac.insert(out.dac.end(), {e.red, e.green, e.blue});
  }
  return out;
}

void PrintTo(const DrawCase& c, std::ostream* os) {
  *os << c.name << ", bit mask " << int{c.bit_mask} << ", event after " << c.event_after << " ns";
}

class BatchedDrawing : public ::testing::TestWithParam<DrawCase> {};

// At every level of the wide loops (the masked copies run through one).
TEST_P(BatchedDrawing, SameAsSingleAccesses) {
  const Outcome single = Draw(GetParam(), true);
  for (pc::SimdLevel level : pc::AvailableSimdLevels()) {
    SCOPED_TRACE(pc::SimdLevelName(level));
    pc::ScopedSimdLevel at(level);
    const Outcome batched = Draw(GetParam(), false);
    EXPECT_TRUE(batched.planes == single.planes);
    EXPECT_TRUE(batched.dac == single.dac);
    EXPECT_EQ(batched.now, single.now);
    EXPECT_EQ(batched.busy, single.busy);
    EXPECT_EQ(batched.map_mask, single.map_mask);
    EXPECT_EQ(batched.sequencer_index, single.sequencer_index);
    EXPECT_EQ(batched.graphics_index, single.graphics_index);
    EXPECT_EQ(batched.read_map, single.read_map);
    EXPECT_EQ(batched.latches, single.latches);
    EXPECT_EQ(batched.event_seen_at, single.event_seen_at);
    EXPECT_EQ(batched.planes_seen_by_event, single.planes_seen_by_event);
  }
}

void Text() {
  gfx::DrawText(4, 100, "Mode X!");
}
// The title logo: more pixels than the bus takes in one piece.
void Logo() {
  gfx::DrawPage = gfx::kPage1;
  gfx::DrawGlyphString(10, 20, "\x01");
}
// Text on the last rows of the window: the stores past it go to memory, pixel by pixel.
void TextPastTheWindow() {
  gfx::DrawPage = gfx::kPictureArea;
  gfx::DrawText(0, 54, "Wrap");
}
// Every column phase, the same glyphs again elsewhere, and columns left of the page.
void TextPhases() {
  for (int16_t x = 1; x <= 3; ++x) gfx::DrawText(x, static_cast<int16_t>(20 * x), "Mode X!");
  gfx::DrawText(-6, 90, "Mode");
}
void Line() {
  gfx::DrawLine(0, 0, 319, 239, 9);
}
void Palette() {
  driver::RotatePalette(100, 160, 1);
}

// The whole shown part of page 0 from the background, and the reflection of page 1.
void Restore() {
  balls::RestoreRect = {0, 319, 0, 200};
  driver::RestoreBackground();
}
void Reflection() {
  gfx::DrawPage = gfx::kPage1;
  driver::CopyReflection(143, 3, 70);
}
void ClearText() {
  driver::ClearTextLine();
}
// Rows that overlap the rows they are copied to, forwards and backwards, among others.
void OverlappingRows() {
  gfx::LatchBegin();
  gfx::LatchCopies copies(3 * 60);
  copies.Copy(1000, 2000, 60);
  copies.Copy(3000, 3020, 60);
  copies.Copy(5020, 5000, 60);
  copies.Flush();
  gfx::LatchEnd();
}
// The title's masks as the intro makes them; its trail and picture copied as the intro's
// roll copies them, to two places (the decoding used again), then onto an area the picture
// overlaps, which must go copy by copy.
void MaskedCopies() {
  gfx::DrawGlyphString(5, gfx::kPictureAreaRow, "\x01");
  gfx::BuildPlaneMasks(gfx::kPictureAreaRow);
  gfx::LatchCopyTrail(gfx::kBackgroundOffset + 8000, 8000, 4480);
  gfx::LatchCopyPicture(gfx::kPictureAreaOffset, 7920, 4480);
  gfx::LatchCopyPicture(gfx::kPictureAreaOffset, 27120, 1500);
  gfx::LatchCopyPicture(gfx::kPictureAreaOffset, 27200, 1500);
  gfx::LatchCopyPicture(gfx::kPictureAreaOffset, gfx::kPictureAreaOffset - 40, 4480);
}

// A frame's balls: every size and column phase, some overlapping, some off the accepted
// area or too far away to draw, and a position whose rows leave the video window.
void Balls() {
  uint32_t seed = 99;
  auto next = [&seed](int range) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int16_t>((seed >> 16) % static_cast<uint32_t>(range));
  };
  for (int16_t i = 1; i <= balls::MaxBalls; ++i) {
    balls::ScreenX[i] = static_cast<int16_t>(next(330) - 10);
    balls::ScreenY[i] = static_cast<int16_t>(next(215) - 5);
    balls::Depth[i] = static_cast<int16_t>(next(1100) - 200);
    balls::DrawOrder[i] = static_cast<int16_t>(balls::MaxBalls + 1 - i);
  }
  gfx::DrawPage = gfx::kPictureArea;  // the lowest rows reach past the window's end
  balls::BallCount = 12;
  balls::DrawBalls();
  gfx::DrawPage = gfx::kPage1;
  balls::BallCount = balls::MaxBalls;
  balls::DrawBalls();
}

// The title's plane masks, each made from reads of its pixels and those above and below.
void PlaneMasks() {
  gfx::DrawGlyphString(5, 300, "\x01");
  gfx::BuildPlaneMasks(300);
}

struct Drawing {
  const char* name;
  void (*draw)();
};
constexpr Drawing kDrawings[] = {
    {"text", Text},
    {"logo", Logo},
    {"past_window", TextPastTheWindow},
    {"line", Line},
    {"palette", Palette},
    {"restore", Restore},
    {"reflection", Reflection},
    {"clear_text", ClearText},
    {"text_phases", TextPhases},
    {"overlapping_rows", OverlappingRows},
    {"masked_copies", MaskedCopies},
    {"balls", Balls},
    {"plane_masks", PlaneMasks},
};

std::vector<DrawCase> Cases() {
  std::vector<DrawCase> cases;
  for (const Drawing& d : kDrawings) {
    // No event, one early in the accesses, one in a later piece, one after them all; and a
    // Bit Mask that keeps latch bits.
    for (pc::Time after :
         {pc::Time{-1}, pc::Microseconds(5), pc::Microseconds(400), pc::Microseconds(3000)})
      cases.push_back({d.name, d.draw, 0xFF, after});
    cases.push_back({d.name, d.draw, 0x5A, -1});
  }
  return cases;
}

std::string CaseName(const ::testing::TestParamInfo<DrawCase>& c) {
  return std::string(c.param.name) + "_" + std::to_string(c.index);
}

INSTANTIATE_TEST_SUITE_P(Drawing, BatchedDrawing, ::testing::ValuesIn(Cases()), CaseName);

}  // namespace
