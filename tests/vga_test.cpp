#include "pc/vga.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "pc/bios.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "pc/ports.h"
#include "pc/simd.h"

namespace {

using pc::inp;
using pc::outp;
using pc::outpw;

constexpr uint16_t kWindow = 0xA000;

// Mode 13h unchained: the planes linear in byte offsets, the 400-line timing kept.
void Unchain() {
  pc::bios::SetVideoMode(0x13);
  outpw(0x3C4, 0x0604);
  outpw(0x3D4, 0x0014);
  outpw(0x3D4, 0xE317);
}

// The 480-line timing the program sets: total 20Dh, retrace 1EAh-1EBh, end 0Ch.
void ModeXTiming() {
  Unchain();
  outp(0x3C2, 0xE3);
  outpw(0x3D4, 0x2C11);  // unprotect
  const uint16_t words[] = {0x0D06, 0x3E07, 0x4109, 0xEA10, 0xAC11, 0xDF12, 0xE715, 0x0616};
  for (uint16_t w : words) outpw(0x3D4, w);
}

void SetPlanes(pc::Vga& vga, uint16_t offset, uint32_t word) {
  for (int p = 0; p < 4; ++p) vga.SetPlaneByte(p, offset, static_cast<uint8_t>(word >> (8 * p)));
}

uint32_t Planes(const pc::Vga& vga, uint16_t offset) {
  uint32_t w = 0;
  for (int p = 0; p < 4; ++p) w |= static_cast<uint32_t>(vga.PlaneByte(p, offset)) << (8 * p);
  return w;
}

// Time of the next start of a vertical retrace, found by polling as a program would.
pc::Time PollRetraceStart() {
  while (inp(0x3DA) & 8) {
  }
  while (!(inp(0x3DA) & 8)) {
  }
  return pc::M().Now();
}

TEST(VgaMemory, WriteModeZeroMergesDataAndLatchesUnderBothMasks) {
  pc::Machine m;
  Unchain();
  pc::Vga& vga = m.vga();
  SetPlanes(vga, 100, 0x44332211);
  SetPlanes(vga, 200, 0xDDCCBBAA);

  pc::peekb(kWindow, 100);  // latches := 11 22 33 44
  outpw(0x3C4, 0x0502);     // planes 0 and 2
  outpw(0x3CE, 0xF008);     // high nibble from the data, low nibble from the latches
  pc::pokeb(kWindow, 200, 0x5A);
  EXPECT_EQ(Planes(vga, 200), 0xDD53BB51u);

  // Bit mask 0: the latches alone, in the enabled planes.
  outpw(0x3C4, 0x0F02);
  outpw(0x3CE, 0x0008);
  pc::pokeb(kWindow, 300, 0xFF);
  EXPECT_EQ(Planes(vga, 300), 0x44332211u);
}

TEST(VgaMemory, ReadLoadsAllLatchesAndReturnsTheSelectedPlane) {
  pc::Machine m;
  Unchain();
  SetPlanes(m.vga(), 7, 0x80604020);
  for (uint8_t plane = 0; plane < 4; ++plane) {
    outpw(0x3CE, static_cast<uint16_t>(plane << 8 | 0x04));
    EXPECT_EQ(pc::peekb(kWindow, 7), 0x20 * (plane + 1));
    EXPECT_EQ(m.vga().Latches(), 0x80604020u);
  }
}

TEST(VgaMemory, ChainFourSpreadsConsecutiveBytesOverThePlanes) {
  pc::Machine m;
  pc::bios::SetVideoMode(0x13);
  for (uint16_t off = 0; off < 8; ++off) pc::pokeb(kWindow, off, static_cast<uint8_t>(off + 1));
  EXPECT_EQ(Planes(m.vga(), 0), 0x04030201u);
  EXPECT_EQ(Planes(m.vga(), 4), 0x08070605u);
  EXPECT_EQ(Planes(m.vga(), 1), 0u);
  EXPECT_EQ(pc::peekb(kWindow, 6), 7);
}

struct SlowWriteCase {
  const char* name;
  uint8_t mode, enable_set_reset, set_reset, rotate_function, bit_mask, data;
  uint32_t expected;  // latches 0x0F0F0F0F, planes before 0xFFFFFFFF
};

TEST(VgaMemory, OtherWriteModesAndFunctions) {
  const SlowWriteCase cases[] = {
      {"set/reset planes 0 and 1", 0x40, 0x03, 0x01, 0x00, 0xFF, 0xAA, 0xAAAA00FFu},
      {"rotate right 4", 0x40, 0x00, 0x00, 0x04, 0xFF, 0x12, 0x21212121u},
      {"and with latches", 0x40, 0x00, 0x00, 0x08, 0xFF, 0x3C, 0x0C0C0C0Cu},
      {"or with latches", 0x40, 0x00, 0x00, 0x10, 0xFF, 0x30, 0x3F3F3F3Fu},
      {"xor with latches under the bit mask", 0x40, 0x00, 0x00, 0x18, 0xF0, 0x3C, 0x3F3F3F3Fu},
      {"mode 1 stores the latches", 0x41, 0x00, 0x00, 0x00, 0x00, 0x77, 0x0F0F0F0Fu},
      {"mode 2 colour 0101b", 0x42, 0x00, 0x00, 0x00, 0xFF, 0x05, 0x00FF00FFu},
      {"mode 3 data masks set/reset", 0x43, 0x00, 0x06, 0x00, 0xFF, 0xF0, 0x0FFFFF0Fu},
  };
  for (const SlowWriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    pc::Machine m;
    Unchain();
    SetPlanes(m.vga(), 0, 0x0F0F0F0F);
    SetPlanes(m.vga(), 1, 0xFFFFFFFF);
    pc::peekb(kWindow, 0);
    outpw(0x3CE, static_cast<uint16_t>(c.mode << 8 | 0x05));
    outpw(0x3CE, static_cast<uint16_t>(c.enable_set_reset << 8 | 0x01));
    outpw(0x3CE, static_cast<uint16_t>(c.set_reset << 8 | 0x00));
    outpw(0x3CE, static_cast<uint16_t>(c.rotate_function << 8 | 0x03));
    outpw(0x3CE, static_cast<uint16_t>(c.bit_mask << 8 | 0x08));
    pc::pokeb(kWindow, 1, c.data);
    EXPECT_EQ(Planes(m.vga(), 1), c.expected);
  }
}

TEST(VgaMemory, ColourCompareReadsAgreementOfTheCaredPlanes) {
  pc::Machine m;
  Unchain();
  SetPlanes(m.vga(), 3, 0x00FF0FF0);
  outpw(0x3CE, 0x4805);  // read mode 1
  outpw(0x3CE, 0x0702);  // planes 0-2 against ones, plane 3 against zeros
  const std::pair<uint16_t, uint8_t> cases[] = {
      {0x0F07, 0x00}, {0x0307, 0x00}, {0x0607, 0x0F}, {0x0C07, 0xFF}, {0x0007, 0xFF}};
  for (auto [dont_care, expected] : cases) {
    outpw(0x3CE, dont_care);
    EXPECT_EQ(pc::peekb(kWindow, 3), expected) << std::hex << dont_care;
  }
}

TEST(VgaDac, WriteAndReadAutoIncrementInRedGreenBlueOrder) {
  pc::Machine m;
  outp(0x3C8, 254);
  const uint8_t values[] = {1, 2, 3, 4, 5, 0xC6};
  for (uint8_t v : values) outp(0x3C9, v);
  EXPECT_EQ(m.vga().DacEntry(254), (pc::Vga::Rgb{1, 2, 3}));
  EXPECT_EQ(m.vga().DacEntry(255), (pc::Vga::Rgb{4, 5, 6}));  // six bits kept
  EXPECT_EQ(inp(0x3C8), 0);                                   // wrapped past 255

  // An entry changes only when its third component arrives.
  outp(0x3C8, 10);
  outp(0x3C9, 9);
  outp(0x3C9, 9);
  EXPECT_EQ(m.vga().DacEntry(10), (pc::Vga::Rgb{0x15, 0x3F, 0x15}));

  outp(0x3C7, 254);
  std::vector<int> read;
  for (int i = 0; i < 6; ++i) read.push_back(inp(0x3C9));
  EXPECT_EQ(read, (std::vector<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(inp(0x3C7), 3);
  outp(0x3C6, 0x7F);
  EXPECT_EQ(inp(0x3C6), 0x7F);
}

TEST(VgaCrtc, ProtectBitGuardsRegistersZeroToSevenButLineCompareBitEight) {
  pc::Machine m;
  pc::bios::SetVideoMode(0x13);  // 11h = 8Eh: protected
  pc::Vga& vga = m.vga();
  outpw(0x3D4, 0x1200);
  outpw(0x3D4, 0x1206);
  outpw(0x3D4, 0x0007);  // only bit 4 may change: 1Fh becomes 0Fh
  outpw(0x3D4, 0x5513);  // offset is not protected
  EXPECT_EQ(vga.CrtcReg(0x00), 0x5F);
  EXPECT_EQ(vga.CrtcReg(0x06), 0xBF);
  EXPECT_EQ(vga.CrtcReg(0x07), 0x0F);
  EXPECT_EQ(vga.CrtcReg(0x13), 0x55);
  EXPECT_EQ(vga.LineCompare(), 0x2FF);

  outpw(0x3D4, 0x0E11);
  outpw(0x3D4, 0x1206);
  outpw(0x3D4, 0x0007);
  EXPECT_EQ(vga.CrtcReg(0x06), 0x12);
  EXPECT_EQ(vga.CrtcReg(0x07), 0x00);
  outp(0x3D4, 0x06);
  EXPECT_EQ(inp(0x3D5), 0x12);
}

TEST(VgaAttribute, ReadingInputStatusResetsTheFlipFlop) {
  pc::Machine m;
  inp(0x3DA);
  outp(0x3C0, 0x30);  // index 10h, palette address source on
  inp(0x3DA);         // back to index
  outp(0x3C0, 0x31);
  outp(0x3C0, 0x05);
  EXPECT_EQ(m.vga().AttributeReg(0x11), 0x05);
  EXPECT_EQ(m.vga().AttributeReg(0x10), 0x0C);
  EXPECT_EQ(inp(0x3C0), 0x31);
}

TEST(VgaBios, Mode13hRegisters) {
  pc::Machine m;
  pc::Vga& vga = m.vga();
  vga.SetPlaneByte(2, 999, 0x55);
  pc::bios::SetVideoMode(0x13);
  EXPECT_EQ(vga.MiscOutput(), 0x63);
  EXPECT_EQ(vga.SequencerReg(0x02), 0x0F);
  EXPECT_EQ(vga.SequencerReg(0x04), 0x0E);
  EXPECT_EQ(vga.CrtcReg(0x09), 0x41);
  EXPECT_EQ(vga.CrtcReg(0x13), 0x28);
  EXPECT_EQ(vga.CrtcReg(0x14), 0x40);
  EXPECT_EQ(vga.CrtcReg(0x17), 0xA3);
  EXPECT_EQ(vga.GraphicsReg(0x05), 0x40);
  EXPECT_EQ(vga.GraphicsReg(0x06), 0x05);
  EXPECT_EQ(vga.GraphicsReg(0x08), 0xFF);
  EXPECT_EQ(vga.GraphicsReg(0x01), 0x00);
  EXPECT_EQ(vga.GraphicsReg(0x03), 0x00);
  EXPECT_EQ(vga.AttributeReg(0x10), 0x41);
  EXPECT_EQ(vga.LineCompare(), 0x3FF);
  EXPECT_TRUE(vga.GraphicsMode());
  EXPECT_EQ(vga.PlaneByte(2, 999), 0);
  EXPECT_EQ(vga.DacEntry(1), (pc::Vga::Rgb{0, 0, 0x2A}));
  EXPECT_EQ(vga.DacEntry(31), (pc::Vga::Rgb{0x3F, 0x3F, 0x3F}));
  EXPECT_EQ(vga.DacEntry(32), (pc::Vga::Rgb{0, 0, 0x3F}));
  EXPECT_EQ(vga.DacEntry(44), (pc::Vga::Rgb{0x3F, 0x3F, 0}));
  EXPECT_EQ(vga.DacEntry(247), (pc::Vga::Rgb{0x0B, 0x0C, 0x10}));
  EXPECT_EQ(vga.DacEntry(255), (pc::Vga::Rgb{0, 0, 0}));
}

struct TimingCase {
  const char* name;
  void (*setup)();
  int dot_hz, line_dots, lines, retrace_lines;
};

TEST(VgaTiming, FramePeriodAndRetraceFollowTheRegisters) {
  const TimingCase cases[] = {
      {"mode 13h", [] { pc::bios::SetVideoMode(0x13); }, 25175000, 800, 449, 2},
      {"text", [] { pc::bios::SetVideoMode(0x03); }, 28322000, 900, 449, 2},
      {"mode X", ModeXTiming, 25175000, 800, 527, 2},
  };
  for (const TimingCase& c : cases) {
    SCOPED_TRACE(c.name);
    pc::Machine m;
    c.setup();
    pc::Vga& vga = m.vga();
    EXPECT_EQ(vga.DotClockHz(), c.dot_hz);
    EXPECT_EQ(vga.DotsPerLine(), c.line_dots);
    EXPECT_EQ(vga.LinesPerFrame(), c.lines);
    const double line_ns = 1e9 * c.line_dots / c.dot_hz;
    EXPECT_NEAR(static_cast<double>(vga.FramePeriod()), line_ns * c.lines, 1.0);

    // Polling lands on the edges exactly: the retrace lasts its lines, and the starts
    // follow each other at the frame period without drift.
    pc::Time first = PollRetraceStart();
    EXPECT_TRUE(vga.RetraceActive(first));
    EXPECT_FALSE(vga.RetraceActive(first - 1));
    pc::Time last = first;
    for (int i = 0; i < 100; ++i) last = PollRetraceStart();
    while (inp(0x3DA) & 8) {
    }
    EXPECT_NEAR(static_cast<double>(m.Now() - last), line_ns * c.retrace_lines, 1.0);
    EXPECT_NEAR(static_cast<double>(last - first), 100 * line_ns * c.lines, 1.0);
  }
}

TEST(VgaTiming, RetracesComeAtTheirDotsRoundedUpFrameAfterFrame) {
  // The retrace moments as the event meets them (the frames' times) against the formula,
  // for thousands of frames at both dot clocks, with a change of clock between.
  pc::Machine m;
  ModeXTiming();
  pc::Vga& vga = m.vga();
  std::vector<pc::Time> shown;
  m.hooks.frame_shown = [&shown](const pc::Frame& frame) { shown.push_back(frame.time); };
  for (int misc : {0xE3, 0xE7}) {
    outp(0x3C2, static_cast<uint8_t>(misc));
    shown.clear();
    m.AdvanceTo(m.Now() + 3000 * vga.FramePeriod());
    ASSERT_GT(shown.size(), 2990u);
    for (size_t i = 1; i < shown.size(); ++i) {
      ASSERT_EQ(shown[i], vga.NextRetraceStart(shown[i - 1])) << "frame " << i;
    }
  }
}

// In a text mode, retraces that would change nothing wait for the program (no event runs for
// them); whatever it writes then takes effect at the next retrace as ever, and the DAC's writes
// are counted in that retrace's period: its start address, the DAC through the port and
// through a batch, and a graphics mode whose frames come at every retrace from the next.
TEST(VgaTiming, QuietRetracesInATextModeWaitForAWrite) {
  enum Write { kStart, kDacPort, kDacBatch, kGraphics };
  for (const Write write : {kStart, kDacPort, kDacBatch, kGraphics}) {
    SCOPED_TRACE(static_cast<int>(write));
    pc::Machine m;
    pc::Vga& vga = m.vga();
    std::vector<pc::Time> shown;
    m.hooks.frame_shown = [&shown](const pc::Frame& frame) { shown.push_back(frame.time); };
    for (int round = 0; round < 2; ++round) {
      m.AdvanceTo(m.Now() + pc::Milliseconds(700) + round * pc::Microseconds(3001));
      const uint8_t entry[3] = {1, 2, static_cast<uint8_t>(round)};
      switch (write) {
        case kStart:
          outpw(0x3D4, static_cast<uint16_t>((round + 1) << 8 | 0x0C));
          break;
        case kDacPort:
          outp(0x3C8, 9);
          for (uint8_t c : entry) outp(0x3C9, c);
          break;
        case kDacBatch:
          outp(0x3C8, 9);
          pc::RepOutsb(0x3C9, entry, 3);
          break;
        case kGraphics:
          if (round == 0) pc::bios::SetVideoMode(0x13);
          break;
      }
      const pc::Time next = vga.NextRetraceStart(m.Now());
      m.AdvanceTo(next - 1);
      const uint16_t before = vga.LatchedStartAddress();
      EXPECT_EQ(vga.dac_writes().entries, 0u);
      m.AdvanceTo(next);
      if (write == kStart) {
        EXPECT_EQ(before, round << 8);
        EXPECT_EQ(vga.LatchedStartAddress(), (round + 1) << 8);
      }
      EXPECT_EQ(vga.dac_writes().entries, write == kDacPort || write == kDacBatch ? 1u : 0u);
      m.AdvanceTo(vga.NextRetraceStart(m.Now()));
      EXPECT_EQ(vga.dac_writes().entries, 0u);
    }
    if (write == kGraphics) {
      ASSERT_GT(shown.size(), 40u);
      for (size_t i = 1; i < shown.size(); ++i)
        ASSERT_EQ(shown[i], vga.NextRetraceStart(shown[i - 1])) << "frame " << i;
    } else {
      EXPECT_TRUE(shown.empty());
    }
  }
}

// A batch of DAC writes over the next retrace is split by it, whether that retrace waited
// for a write or not: the entries written before it are counted in its period.
TEST(VgaTiming, ABatchOfDacWritesOverAQuietRetraceIsSplitByIt) {
  auto before_retrace = [](bool woken) {
    pc::Machine m;
    pc::Vga& vga = m.vga();
    m.AdvanceTo(pc::Milliseconds(700));
    // Half the writes before the retrace.
    m.AdvanceTo(vga.NextRetraceStart(m.Now()) - 384 * m.vga_port_cost());
    if (woken) outpw(0x3D4, 0x000E);             // the cursor's place
    const std::vector<uint8_t> palette(768, 7);  // from entry 0, where the mode set left it
    pc::RepOutsb(0x3C9, palette.data(), 768);
    m.AdvanceTo(m.Now() + 1);
    return vga.dac_writes().entries;
  };
  const uint32_t woken = before_retrace(true);
  EXPECT_GT(woken, 0u);
  EXPECT_LT(woken, 256u);
  EXPECT_NEAR(before_retrace(false), woken, 2);
}

TEST(VgaTiming, ModeXRunsNearSixtyHertz) {
  pc::Machine m;
  ModeXTiming();
  EXPECT_NEAR(1e9 / static_cast<double>(m.vga().FramePeriod()), 59.7, 0.05);
  EXPECT_EQ(m.vga().RetraceDuration(), 2 * 800 * pc::Time{1000000000} / 25175000);
}

TEST(VgaTiming, PollingSkipsToTheNextChangeOfBitThree) {
  pc::Machine m;
  pc::Vga& vga = m.vga();
  pc::Time start = vga.NextRetraceStart(m.Now());
  ASSERT_FALSE(vga.RetraceActive(m.Now()));
  EXPECT_EQ(inp(0x3DA) & 8, 0);
  EXPECT_EQ(inp(0x3DA) & 8, 8);  // the second read of the loop moves on to the edge
  EXPECT_EQ(m.Now(), start);
}

TEST(VgaTiming, RetimingKeepsTheBeamOnItsLine) {
  pc::Machine m;
  pc::bios::SetVideoMode(0x13);
  pc::Vga& vga = m.vga();
  PollRetraceStart();  // line 19Ch
  pc::Time before = m.Now();
  outp(0x3C2, 0x67);  // the 28 MHz clock: same line, shorter lines
  EXPECT_TRUE(vga.RetraceActive(m.Now()));
  pc::Time next = PollRetraceStart();
  // The write came one port access into the retrace (the whole dots of it at 25.175 MHz);
  // the rest of the frame runs at the new clock.
  const auto cost = static_cast<double>(m.vga_port_cost());
  const double dots = std::floor(cost * 25175000 / 1e9);
  const double rest = static_cast<double>(vga.FramePeriod()) - dots * 1e9 / 28322000;
  EXPECT_NEAR(static_cast<double>(next - before), cost + rest, 2.0);
}

TEST(VgaDisplay, StartAddressTakesEffectAtTheNextRetraceStart) {
  pc::Machine m;
  ModeXTiming();
  pc::Vga& vga = m.vga();
  PollRetraceStart();
  outpw(0x3D4, 0x800D);
  outpw(0x3D4, 0x570C);
  EXPECT_EQ(vga.StartAddress(), 22400);
  EXPECT_EQ(vga.LatchedStartAddress(), 0);
  pc::Time next = vga.NextRetraceStart(m.Now());
  m.AdvanceTo(next - 1);
  EXPECT_EQ(vga.LatchedStartAddress(), 0);
  m.AdvanceTo(next);
  EXPECT_EQ(vga.LatchedStartAddress(), 22400);
}

// Video row r holds colour r + 1 in every pixel (wrapping past 255 at row 255).
void FillRows(pc::Vga& vga, int rows) {
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < 80; ++c)
      SetPlanes(vga, static_cast<uint16_t>(r * 80 + c), 0x01010101u * static_cast<uint8_t>(r + 1));
}

TEST(VgaDisplay, ScanOutShowsThePageAboveTheSplitAndOffsetZeroBelow) {
  pc::Machine m;
  ModeXTiming();
  pc::Vga& vga = m.vga();
  FillRows(vga, 240);
  for (int i = 0; i < 256; ++i)
    vga.SetDacEntry(static_cast<uint8_t>(i), {static_cast<uint8_t>(i & 63), 0, 0});
  outpw(0x3D4, 0x800D);  // start 3200: video row 40
  outpw(0x3D4, 0x0C0C);
  std::vector<pc::Frame> frames;
  m.hooks.frame_shown = [&](const pc::Frame& f) { frames.push_back(f); };
  PollRetraceStart();    // a frame without the split first
  outpw(0x3D4, 0x9018);  // line compare 400, bit 8 already set, bit 9 cleared
  outpw(0x3D4, 0x0109);

  pc::Time shown = PollRetraceStart();
  ASSERT_EQ(frames.size(), 2u);
  auto red_of_row = [&frames](int row) {
    return (frames.back().pixels[row * 320 + 17] >> 16) & 0xFF;
  };
  auto expand = [](int v) { return static_cast<uint32_t>(v << 2 | v >> 4); };
  EXPECT_EQ(frames.back().time, shown);
  EXPECT_EQ(red_of_row(0), expand(41 & 63));
  EXPECT_EQ(red_of_row(199), expand(240 & 63));
  EXPECT_EQ(red_of_row(200), expand(1));
  EXPECT_EQ(red_of_row(239), expand(40));
  // Rows 88 words apart: row 10 starts at word 4080, pixel 17 in video row 51.
  outpw(0x3D4, 0x2C13);
  PollRetraceStart();
  EXPECT_EQ(red_of_row(10), expand(52));
}

TEST(VgaDisplay, PixelsGoThroughPelMaskAndDacScaling) {
  pc::Machine m;
  ModeXTiming();
  pc::Vga& vga = m.vga();
  outpw(0x3C4, 0x0F02);
  SetPlanes(vga, 0, 0x83820100);  // pixels 0-3 of row 0: colours 0, 1, 82h, 83h
  vga.SetDacEntry(1, {63, 32, 1});
  vga.SetDacEntry(2, {0, 31, 62});
  vga.SetDacEntry(3, {1, 2, 3});
  vga.SetDacEntry(0x83, {10, 10, 10});
  outp(0x3C6, 0x0F);
  m.AdvanceTo(vga.NextRetraceStart(m.Now()));
  pc::Frame f;
  vga.ComposeFrame(f);
  EXPECT_EQ(f.pixels[0], 0x000000u);
  EXPECT_EQ(f.pixels[1], 0xFF8204u);
  EXPECT_EQ(f.pixels[2], 0x007DFBu);
  EXPECT_EQ(f.pixels[3], 0x04080Cu);

  // Screen off blanks the picture and stops the frames.
  int frames = 0;
  m.hooks.frame_shown = [&](const pc::Frame&) { ++frames; };
  outp(0x3C4, 0x01);
  outp(0x3C5, static_cast<uint8_t>(inp(0x3C5) | 0x20));
  vga.ComposeFrame(f);
  EXPECT_EQ(f.pixels[1], 0u);
  PollRetraceStart();
  EXPECT_EQ(frames, 0);
}

TEST(VgaDisplay, Mode13hShowsChainedBytesAsPixels) {
  pc::Machine m;
  pc::bios::SetVideoMode(0x13);
  pc::pokeb(kWindow, 5 * 320 + 7, 15);
  pc::pokeb(kWindow, 199 * 320 + 319, 9);
  m.AdvanceTo(m.vga().NextRetraceStart(m.Now()));
  pc::Frame f;
  m.vga().ComposeFrame(f);
  EXPECT_EQ(f.pixels[5 * 320 + 7], 0xFFFFFFu);
  EXPECT_EQ(f.pixels[5 * 320 + 6], 0u);
  EXPECT_EQ(f.pixels[199 * 320 + 319], 0x5555FFu);
  EXPECT_EQ(f.pixels[200 * 320], 0u);  // 400 lines: the last 40 rows stay dark
}

TEST(VgaDisplay, TextModeComposesNoFrames) {
  pc::Machine m;
  int frames = 0;
  m.hooks.frame_shown = [&](const pc::Frame&) { ++frames; };
  PollRetraceStart();
  PollRetraceStart();
  EXPECT_EQ(frames, 0);
  pc::bios::SetVideoMode(0x13);
  PollRetraceStart();
  EXPECT_EQ(frames, 1);
}

}  // namespace

// The scan-out's wide loop gives the plain loop's pixels at every level the processor has:
// any palette through the pel mask, start addresses whose rows wrap at 64 KB, and rows whose
// width is no multiple of a vector.
TEST(VgaDisplay, WideAndPlainScanOutAgree) {
  struct Case {
    uint16_t start;
    uint8_t pel_mask;
    uint8_t horizontal_end;  // CRTC 01h: characters per row - 1
  };
  const Case cases[] = {
      {0, 0xFF, 0x4F}, {0x1234, 0x7E, 0x4F}, {0xFF00, 0xFF, 0x4F}, {0x0100, 0xF3, 0x3A}};
  for (const Case& c : cases) {
    const std::vector<pc::SimdLevel> levels = pc::AvailableSimdLevels();
    std::vector<pc::Frame> frames(levels.size());
    for (size_t l = 0; l < levels.size(); ++l) {
      const pc::ScopedSimdLevel at(levels[l]);
      pc::Machine m;
      ModeXTiming();
      pc::Vga& vga = m.vga();
      uint32_t x = 12345;
      auto next = [&x] { return x = x * 1103515245u + 12345u; };
      for (uint32_t off = 0; off < 0x10000; ++off)
        SetPlanes(vga, static_cast<uint16_t>(off), next());
      for (int i = 0; i < 256; ++i) {
        const uint32_t v = next();
        vga.SetDacEntry(static_cast<uint8_t>(i),
                        {static_cast<uint8_t>(v >> 8 & 63), static_cast<uint8_t>(v >> 16 & 63),
                         static_cast<uint8_t>(v >> 24 & 63)});
      }
      outp(0x3C6, c.pel_mask);
      outpw(0x3D4, static_cast<uint16_t>(c.horizontal_end << 8 | 0x01));
      outpw(0x3D4, static_cast<uint16_t>((c.start & 0xFF00) | 0x0C));
      outpw(0x3D4, static_cast<uint16_t>((c.start & 0x00FF) << 8 | 0x0D));
      m.AdvanceTo(vga.NextRetraceStart(m.Now()));
      vga.ComposeFrame(frames[l]);
    }
    for (size_t l = 1; l < levels.size(); ++l)
      EXPECT_TRUE(frames[l].pixels == frames[0].pixels)
          << "start " << c.start << " at " << pc::SimdLevelName(levels[l]);
  }
}

// A retrace looks up again only what changed since the frame before; its frames must be
// those a whole composition gives, whatever changes between them: pixels anywhere, colours
// at either end of the table, the pel mask, a page flip, a narrower row, fewer lines, or
// nothing at all.
TEST(VgaDisplay, FramesShownOneAfterAnotherAreWholeCompositions) {
  for (const pc::SimdLevel level : pc::AvailableSimdLevels()) {
    const pc::ScopedSimdLevel at(level);
    pc::Machine m;
    ModeXTiming();
    pc::Vga& vga = m.vga();
    uint32_t x = 777;
    auto next = [&x] { return x = x * 1103515245u + 12345u; };
    // Colours 0-7 everywhere, 255 here and there.
    for (uint32_t off = 0; off < 0x10000; ++off)
      SetPlanes(vga, static_cast<uint16_t>(off),
                (next() & 0x07070707u) | (off % 97 == 0 ? 0xFF000000u : 0));
    int shown = 0, differing = 0, passed = 0;
    uint64_t last_number = 0;
    m.hooks.frame_shown = [&](const pc::Frame& f) {
      pc::Frame whole;
      vga.ComposeFrame(whole);
      ++shown;
      last_number = f.number;
      if (whole.pixels != f.pixels) ++differing;
    };
    // Every third frame passed by uncomposed (a host running ahead): it counts, and the
    // changes made since the last one composed still show in the next.
    m.hooks.frame_due = [&](pc::Time, uint64_t number) {
      if (number % 3 != 0) return true;
      ++passed;
      return false;
    };
    enum Change {
      kPixels,
      kEnds,
      kInUse,
      kPelMask,
      kFlip,
      kLines,
      kWidth,
      kSplit,
      kPitch,
      kWrap,
      kNothing
    };
    // Each change is made twice, the second time undoing the first where it can; colours
    // and the width change while fewer lines are shown, the split and the pitch with the
    // page flipped, pixels and colours while the rows wrap at the end of video memory.
    const Change steps[] = {kPixels, kEnds,  kInUse,   kPelMask, kFlip,  kWrap,
                            kPixels, kInUse, kWrap,    kSplit,   kPitch, kFlip,
                            kLines,  kWidth, kNothing, kPixels,  kEnds,  kInUse,
                            kPitch,  kSplit, kPelMask, kWidth,   kLines, kNothing};
    int times[11] = {};
    for (const Change change : steps) {
      const bool again = times[change]++ > 0;
      switch (change) {
        case kPixels:
          for (int i = 0; i < 20; ++i)  // in the page at 0, or past F000h
            SetPlanes(vga, static_cast<uint16_t>(next() % 19200 + (i % 2) * 0xF000u),
                      next() & 0x07070707u);
          break;
        case kEnds:  // colours at both ends of the table, or of those in use
          vga.SetDacEntry(0, {static_cast<uint8_t>(again), 1, 2});
          vga.SetDacEntry(again ? 255 : 7, {3, 9, 4});
          break;
        case kInUse:
          vga.SetDacEntry(3, {static_cast<uint8_t>(again ? 9 : 19), 40, 50});
          break;
        case kPelMask:
          outp(0x3C6, again ? 0xFF : 0x05);
          break;
        case kFlip:
          outpw(0x3D4, static_cast<uint16_t>((again ? 0x00 : 0x4B) << 8 | 0x0C));
          break;
        case kLines:  // 416 lines, then 480 again
          outpw(0x3D4, static_cast<uint16_t>((again ? 0xDF : 0x9F) << 8 | 0x12));
          break;
        case kWidth:             // 59 characters, then 80 again
          outpw(0x3D4, 0x2C11);  // unprotect
          outpw(0x3D4, static_cast<uint16_t>((again ? 0x4F : 0x3A) << 8 | 0x01));
          break;
        case kSplit:  // the split at line A0h (bits 8 and 9 of the line compare cleared)
          outpw(0x3D4, again ? 0x3E07 : 0x2E07);
          outpw(0x3D4, again ? 0x4109 : 0x0109);
          outpw(0x3D4, static_cast<uint16_t>((again ? 0xFF : 0xA0) << 8 | 0x18));
          break;
        case kPitch:
          outpw(0x3D4, static_cast<uint16_t>((again ? 0x28 : 0x2C) << 8 | 0x13));
          break;
        case kWrap:  // start F000h (row 51 runs past the end of video memory), then back
          outpw(0x3D4, static_cast<uint16_t>((again ? 0x4B : 0xF0) << 8 | 0x0C));
          break;
        case kNothing:
          break;
      }
      PollRetraceStart();
    }
    EXPECT_EQ(shown, 16) << pc::SimdLevelName(level);
    EXPECT_EQ(passed, 8) << pc::SimdLevelName(level);
    EXPECT_EQ(last_number, 23u) << pc::SimdLevelName(level);
    EXPECT_EQ(differing, 0) << pc::SimdLevelName(level);
  }
}
