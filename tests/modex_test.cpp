/*
 * Runs the mode X routines against an emulated VGA and checks both the state they leave and the
 * exact port traffic that produced it. Each test builds its own machine, calls the gfx functions,
 * then reads back registers, planes, DAC entries, displayed frames or the port trace. Tracing is
 * switched on only when the calls under test are about to run, so expected sequences can be
 * matched from a known index. Drawing state in gfx is global and outlives a machine, which is why
 * some tests reset it first.
 */
#include "gfx/modex.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "gfx/latch.h"
#include "pc/machine.h"
#include "pc/ports.h"
#include "pc/vga.h"

namespace {

using Access = pc::PortAccess;

struct Expected {
  uint16_t port;
  int value;  // -1: a read whose value is not checked
  bool write;
};

// Compares only the stretch starting at from; extra accesses after it pass unnoticed, so callers
// that need an exact end also check the trace size.
void ExpectTrace(const std::vector<Access>& trace, size_t from, const std::vector<Expected>& want) {
  ASSERT_GE(trace.size(), from + want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    const Access& a = trace[from + i];
    SCOPED_TRACE(testing::Message() << "access " << i);
    EXPECT_EQ(a.port, want[i].port);
    EXPECT_EQ(a.write, want[i].write);
    if (want[i].value >= 0) {
      EXPECT_EQ(a.value, want[i].value);
    }
  }
}

std::vector<Access> Writes(const std::vector<Access>& trace) {
  std::vector<Access> out;
  for (const Access& a : trace)
    if (a.write) out.push_back(a);
  return out;
}

// The trace entries are reads of 3DAh only, ending on the rising edge of bit 3.
void ExpectRetraceWait(const std::vector<Access>& trace, size_t from, size_t to) {
  // At least two reads are needed, otherwise the look at to - 2 below would fall outside the
  // stretch.
  ASSERT_LT(from + 1, to);
  for (size_t i = from; i < to; ++i) {
    EXPECT_EQ(trace[i].port, 0x3DA);
    EXPECT_FALSE(trace[i].write);
  }
  EXPECT_FALSE(trace[to - 2].value & 8);
  EXPECT_TRUE(trace[to - 1].value & 8);
}

TEST(SetModeX, LeavesBlackDacClearPlanesAndTheUnchainedTiming) {
  pc::Machine m;
  gfx::ResetProgramState();
  pc::Vga& vga = m.vga();
  // A sparse non-zero fill in all four planes, so that a plane left uncleared shows up in the full
  // scan below.
  for (int p = 0; p < 4; ++p)
    for (uint32_t off = 0; off < 65536; off += 97)
      vga.SetPlaneByte(p, static_cast<uint16_t>(off), uint8_t{0xA5});
  gfx::SetModeX();

  for (int i = 0; i < 256; ++i) EXPECT_EQ(vga.DacEntry(static_cast<uint8_t>(i)), pc::Vga::Rgb{});
  int nonzero = 0;
  for (int p = 0; p < 4; ++p)
    for (uint32_t off = 0; off < 65536; ++off)
      nonzero += vga.PlaneByte(p, static_cast<uint16_t>(off)) != 0;
  EXPECT_EQ(nonzero, 0);
  EXPECT_EQ(vga.SequencerReg(0x02), 0x0F);
  EXPECT_EQ(vga.SequencerReg(0x04), 0x06);
  EXPECT_EQ(vga.MiscOutput(), 0xE3);
  // Each table word holds the register index in its low byte and the value in its high byte; the
  // cast keeps just the index.
  for (uint16_t w : gfx::ModeXCrtcTable) EXPECT_EQ(vga.CrtcReg(static_cast<uint8_t>(w)), w >> 8);
  EXPECT_EQ(vga.LineCompare(), 0x3FF);
  EXPECT_TRUE(vga.ScreenOn());
  EXPECT_EQ(vga.LinesPerFrame(), 527);
  EXPECT_EQ(vga.DotsPerLine(), 800);
  // 527 lines of 800 dots make 421600 dots, which at the VGA's 25.175 MHz dot clock gives about
  // 59.7 frames a second.
  EXPECT_NEAR(1e9 / static_cast<double>(vga.FramePeriod()), 59.7, 0.05);
  EXPECT_EQ(gfx::DrawPage, gfx::kPage0);
}

TEST(SetModeX, ProgramsTheRegistersInOrderBetweenRetraceWaits) {
  pc::Machine m;
  gfx::ResetProgramState();
  m.probes.trace_ports = true;
  size_t at_mode_set = 0;
  // The trace length at the moment of the mode change divides the first retrace wait from
  // everything that follows it.
  m.hooks.video_mode_changed = [&](uint8_t mode) {
    EXPECT_EQ(mode, 0x13);
    at_mode_set = m.probes.port_trace.size();
  };
  std::vector<pc::Time> retrace_starts;  // seen while mode 13h shows a picture
  m.hooks.frame_shown = [&](const pc::Frame& f) { retrace_starts.push_back(f.time); };
  gfx::SetModeX();
  const std::vector<Access>& t = m.probes.port_trace;
  ASSERT_GT(at_mode_set, 0u);
  ExpectRetraceWait(t, 0, at_mode_set);

  // Skips the reads of the second wait; the last of them must fall exactly when the first frame
  // was shown.
  size_t first_write = at_mode_set;
  while (first_write < t.size() && !t[first_write].write) ++first_write;
  ExpectRetraceWait(t, at_mode_set, first_write);
  ASSERT_FALSE(retrace_starts.empty());
  EXPECT_EQ(t[first_write - 1].time, retrace_starts.front());

  // Setting bit 5 of sequencer register 1 (0x01 becomes 0x21) blanks the screen before the DAC is
  // zeroed: one index write, then 256 x 3 = 768 data writes.
  std::vector<Expected> want = {
      {0x3C4, 0x01, true}, {0x3C5, 0x01, false}, {0x3C5, 0x21, true}, {0x3C8, 0x00, true}};
  for (int i = 0; i < 768; ++i) want.push_back({0x3C9, 0x00, true});
  // The screen comes back on, then the sequencer is held in reset (0x01) while the clock and sync
  // polarity are written to 0x3C2, and released with 0x03. Clearing bit 7 of CRTC register 0x11
  // (0x8E to 0x0E) unlocks registers 0 to 7, without which the table's writes to them would be
  // ignored.
  std::vector<Expected> rest = {{0x3C4, 0x01, true}, {0x3C5, 0x21, false}, {0x3C5, 0x01, true},
                                {0x3C4, 0x04, true}, {0x3C5, 0x06, true},  {0x3C4, 0x00, true},
                                {0x3C5, 0x01, true}, {0x3C2, 0xE3, true},  {0x3C4, 0x00, true},
                                {0x3C5, 0x03, true}, {0x3D4, 0x11, true},  {0x3D5, 0x8E, false},
                                {0x3D5, 0x0E, true}};
  want.insert(want.end(), rest.begin(), rest.end());
  for (uint16_t w : gfx::ModeXCrtcTable) {
    want.push_back({0x3D4, w & 0xFF, true});
    want.push_back({0x3D5, w >> 8, true});
  }
  want.push_back({0x3C4, 0x02, true});
  want.push_back({0x3C5, 0x0F, true});
  ExpectTrace(t, first_write, want);
  EXPECT_EQ(t.size(), first_write + want.size());
}

TEST(WaitRetrace, ReturnsAtTheStartOfTheNextRetrace) {
  pc::Machine m;
  gfx::SetModeX();
  pc::Vga& vga = m.vga();
  gfx::WaitRetrace();
  pc::Time start = m.Now();
  EXPECT_TRUE(vga.RetraceActive(start));
  // One time unit earlier the retrace was not active, so the wait returned on the edge itself.
  EXPECT_FALSE(vga.RetraceActive(start - 1));

  // Entered in the middle of that retrace: the following one.
  m.AdvanceTo(start + vga.RetraceDuration() / 2);
  gfx::WaitRetrace();
  EXPECT_EQ(m.Now(), vga.NextRetraceStart(start));
  EXPECT_NEAR(static_cast<double>(m.Now() - start), static_cast<double>(vga.FramePeriod()), 1.0);

  // Entered in the display period: the coming one.
  pc::Time coming = vga.NextRetraceStart(m.Now() + 5000000);
  // Times are in nanoseconds, so this is 3 ms before a retrace, in a frame of about 16.7 ms.
  m.AdvanceTo(coming - 3000000);
  gfx::WaitRetrace();
  EXPECT_EQ(m.Now(), coming);
}

TEST(SetStartAddress, WritesLowThenHighAsWords) {
  // For example 3200 is 0x0C80: register 0x0D gets 0x80 first, then 0x0C gets 0x0C.
  const std::pair<uint16_t, std::pair<int, int>> cases[] = {
      {3200, {0x80, 0x0C}}, {22400, {0x80, 0x57}}, {41600, {0x80, 0xA2}}};
  for (auto [offset, bytes] : cases) {
    SCOPED_TRACE(offset);
    pc::Machine m;
    gfx::SetModeX();
    m.probes.trace_ports = true;
    gfx::SetStartAddress(offset);
    ExpectTrace(m.probes.port_trace, 0,
                {{0x3D4, 0x0D, true},
                 {0x3D5, bytes.first, true},
                 {0x3D4, 0x0C, true},
                 {0x3D5, bytes.second, true}});
    EXPECT_EQ(m.probes.port_trace.size(), 4u);
    EXPECT_EQ(m.vga().StartAddress(), offset);
  }
}

struct SplitCase {
  uint16_t line;
  uint8_t line_compare, overflow, max_scan;
};

TEST(SetSplitScreen, SplitsTheLineOverThreeRegisters) {
  const SplitCase cases[] = {
      {400, 0x90, 0x3E, 0x01},
      {512, 0x00, 0x2E, 0x41},
      {0x3FF, 0xFF, 0x3E, 0x41},
      {0xFD90, 0x90, 0x3E, 0x01},  // bits above 9 are ignored
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.line);
    pc::Machine m;
    gfx::SetModeX();
    m.probes.trace_ports = true;
    gfx::SetSplitScreen(c.line);
    pc::Vga& vga = m.vga();
    EXPECT_EQ(vga.CrtcReg(0x18), c.line_compare);
    EXPECT_EQ(vga.CrtcReg(0x07), c.overflow);
    EXPECT_EQ(vga.CrtcReg(0x09), c.max_scan);
    EXPECT_EQ(vga.LineCompare(), c.line & 0x3FF);
    EXPECT_EQ(vga.CrtcReg(0x11) & 0x80, 0x80);  // the protect bit is left alone
    // Registers 0x07 and 0x09 are read before being written because their other bits must survive;
    // 0x18 belongs wholly to the line compare and needs no read.
    ExpectTrace(m.probes.port_trace, 0,
                {{0x3D4, 0x07, true},
                 {0x3D5, 0x3E, false},
                 {0x3D5, c.overflow, true},
                 {0x3D4, 0x09, true},
                 {0x3D5, 0x41, false},
                 {0x3D5, c.max_scan, true},
                 {0x3D4, 0x18, true},
                 {0x3D5, c.line_compare, true}});
  }
}

TEST(SetDacEntry, WritesIndexThenRedGreenBlue) {
  pc::Machine m;
  gfx::SetModeX();
  m.probes.trace_ports = true;
  gfx::SetDacEntry(200, 63, 1, 32);
  ExpectTrace(m.probes.port_trace, 0,
              {{0x3C8, 200, true}, {0x3C9, 63, true}, {0x3C9, 1, true}, {0x3C9, 32, true}});
  EXPECT_EQ(Writes(m.probes.port_trace).size(), 4u);
  EXPECT_EQ(m.vga().DacEntry(200), (pc::Vga::Rgb{63, 1, 32}));
  EXPECT_EQ(m.vga().DacEntry(201), pc::Vga::Rgb{});
}

TEST(ModeXDisplay, FlippedPageAboveTheSplitAndTheBandBelow) {
  pc::Machine m;
  gfx::ResetProgramState();
  gfx::SetModeX();
  gfx::SetSplitScreen(400);
  pc::Vga& vga = m.vga();
  // Colour 1 on page 0's visible rows, 2 on page 1's, 3 in the band.
  for (uint32_t off = 0; off < 38400; ++off) {
    // A row takes 80 bytes per plane, so the band is 40 rows from offset 0 and each page 200 rows.
    // The gap from 19200 to 22399 gets colour 0, which would count as wrong if it were displayed.
    uint8_t colour = off < 3200 ? 3 : off < 19200 ? 1 : off >= 22400 ? 2 : 0;
    for (int p = 0; p < 4; ++p) vga.SetPlaneByte(p, static_cast<uint16_t>(off), colour);
  }
  for (uint8_t i = 1; i <= 3; ++i) gfx::SetDacEntry(i, static_cast<uint8_t>(20 * i), 0, 0);
  std::vector<pc::Frame> frames;
  m.hooks.frame_shown = [&](const pc::Frame& f) { frames.push_back(f); };
  // Each pass ends at a retrace and yields one frame, so frames[0] shows page 0 and frames[1] page
  // 1.
  for (uint16_t start : {gfx::kPage0Start, gfx::kPage1Start}) {
    gfx::SetStartAddress(start);
    gfx::WaitRetrace();
  }
  ASSERT_EQ(frames.size(), 2u);
  for (int page = 0; page < 2; ++page) {
    SCOPED_TRACE(page);
    const pc::Frame& f = frames[page];
    // Widens a 6-bit DAC level to 8 bits by repeating its top bits: 20 becomes 81, 40 becomes 162
    // and 60 becomes 243. Only red is set, hence the shift by 16 in the comparison.
    const uint32_t shown = (page ? 40u : 20u) << 2 | (page ? 40u : 20u) >> 4;
    const uint32_t band = 60u << 2 | 60u >> 4;
    int wrong = 0;
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 320; ++x)
        wrong += f.pixels[y * 320 + x] != (y < 200 ? shown : band) << 16;
    EXPECT_EQ(wrong, 0);
  }
}

TEST(ModeXState, ResetProgramStateRestoresTheLoadTimeValues) {
  pc::Machine m;
  // Every value is first moved away from its default, so a reset that skipped one would fail.
  gfx::DrawPage = gfx::kPictureArea;
  gfx::PictureMask[7] = 3;
  gfx::TrailMask[4481] = 0x10;
  gfx::ResetProgramState();
  EXPECT_EQ(gfx::DrawPage, 0xA000);
  EXPECT_EQ(gfx::PictureMask, gfx::MaskStream{});
  EXPECT_EQ(gfx::TrailMask, gfx::MaskStream{});
}

}  // namespace
