/*
 * Checks the palette driver by comparing three stores of colour: the shadow table, the target
 * table and the DAC as read back through its ports. The fixture gives each test its own machine in
 * Mode X with the driver's state reset. A test fills or builds the shadow, runs one driver call,
 * and then looks at the tables, at the DAC and often at the recorded port accesses. The trace
 * gives the order and number of uploads, which the final colours alone cannot show.
 */
#include "driver/palette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "gfx/modex.h"
#include "pc/bios.h"
#include "pc/machine.h"
#include "pc/ports.h"

namespace {

using Rgb = std::array<int, 3>;

Rgb Shadow(int index) {
  const uint8_t* e = driver::ShadowPalette[index];
  return {e[0], e[1], e[2]};
}
Rgb Target(int index) {
  const uint8_t* e = driver::TargetPalette[index];
  return {e[0], e[1], e[2]};
}
// The read index goes out once to 3C7h, and three reads of 3C9h then give red, green and blue,
// because the DAC steps through the components by itself. These accesses land in the port trace
// too, so call it only while tracing is off if the trace is to be checked.
Rgb Dac(int index) {
  pc::outp(0x3C7, static_cast<uint8_t>(index));
  Rgb rgb;
  for (int& c : rgb) c = pc::inp(0x3C9);
  return rgb;
}

class Palette : public ::testing::Test {
 protected:
  // machine_ is a member, so it exists before SetUp runs and the resets and mode calls act on it.
  void SetUp() override {
    gfx::ResetProgramState();
    driver::ResetPaletteState();
    pc::bios::SetVideoMode(0x13);
    gfx::SetModeX();
  }
  // Distinct colours in every entry, in the shadow only.
  static void FillDistinct() {
    // Red and green together encode the index, so no two entries match: entry 130 gets 2, 2 and
    // 910 % 64 = 14. All values stay below 64, the range of a DAC component.
    for (int i = 0; i < 256; ++i) {
      driver::ShadowPalette[i][0] = static_cast<uint8_t>(i % 64);
      driver::ShadowPalette[i][1] = static_cast<uint8_t>(i / 64);
      driver::ShadowPalette[i][2] = static_cast<uint8_t>(i * 7 % 64);
    }
  }
  // Clearing first means the result holds only what the action did. The parameter is a plain
  // function pointer, so only lambdas without captures can be passed.
  std::vector<pc::PortAccess> Trace(void (*action)()) {
    pc::M().probes.port_trace.clear();
    pc::M().probes.trace_ports = true;
    action();
    pc::M().probes.trace_ports = false;
    return pc::M().probes.port_trace;
  }
  // The writes a burst upload of first..last makes from the shadow as it is now.
  static std::vector<std::pair<uint16_t, uint8_t>> Upload(int first, int last) {
    // The index is written once and the DAC advances by itself, so 10..41 takes 1 + 32 * 3 = 97
    // writes. Call this after the driver has changed the shadow, since it reads the current bytes.
    std::vector<std::pair<uint16_t, uint8_t>> w = {{0x3C8, static_cast<uint8_t>(first)}};
    for (int i = first; i <= last; ++i) {
      for (int c = 0; c < 3; ++c) w.push_back({0x3C9, driver::ShadowPalette[i][c]});
    }
    return w;
  }
  // Keeps the order of the writes, so comparing with Upload also checks their sequence.
  static std::vector<std::pair<uint16_t, uint8_t>> Writes(
      const std::vector<pc::PortAccess>& trace) {
    std::vector<std::pair<uint16_t, uint8_t>> w;
    for (const auto& a : trace) {
      if (a.write) w.push_back({a.port, a.value});
    }
    return w;
  }
  pc::Machine machine_;
};

TEST_F(Palette, RotationsReturnAfterOneStepPerEntry) {
  struct Case {
    uint8_t first, last, mode;
  };
  for (Case c : {Case{101, 119, 1}, Case{121, 139, 0}, Case{141, 160, 1}, Case{161, 180, 0},
                 Case{0, 255, 1}, Case{0, 255, 0}}) {
    FillDistinct();
    uint8_t before[256][3];
    std::memcpy(before, driver::ShadowPalette, sizeof before);
    // An int, because the range 0..255 has 256 entries, which a byte cannot hold.
    int entries = c.last - c.first + 1;
    driver::RotatePalette(c.first, c.last, c.mode);
    // One step: mode 1 moves colours one index down, mode 0 one index up.
    int from = c.mode == 1 ? c.first + 1 : c.last;
    EXPECT_EQ(Shadow(c.first), (Rgb{before[from][0], before[from][1], before[from][2]}));
    int to = c.mode == 1 ? c.last : c.first + 1;  // where the old first colour went
    EXPECT_EQ(Shadow(to), (Rgb{before[c.first][0], before[c.first][1], before[c.first][2]}));
    // One step is already done, so 19 entries need 18 more. The table must differ before each of
    // them, which rules out a shorter cycle.
    for (int step = 1; step < entries; ++step) {
      EXPECT_NE(std::memcmp(before, driver::ShadowPalette, sizeof before), 0) << step;
      driver::RotatePalette(c.first, c.last, c.mode);
    }
    // Compares the whole table, so a change outside the range would fail here as well.
    EXPECT_EQ(std::memcmp(before, driver::ShadowPalette, sizeof before), 0)
        << int{c.first} << ".." << int{c.last} << " mode " << int{c.mode};
  }
}

TEST_F(Palette, EveryModeUploadsTheRangeInOneBurst) {
  FillDistinct();
  const uint8_t modes[] = {0, 1, 2, 7};
  for (uint8_t mode : modes) {
    for (auto [first, last] : {std::pair{10, 41}, std::pair{160, 160}, std::pair{250, 255}}) {
      uint8_t before[256][3];
      std::memcpy(before, driver::ShadowPalette, sizeof before);
      // Traced by hand because the call needs the loop variables, which a plain function pointer
      // cannot carry.
      pc::M().probes.port_trace.clear();
      pc::M().probes.trace_ports = true;
      driver::RotatePalette(static_cast<uint8_t>(first), static_cast<uint8_t>(last), mode);
      pc::M().probes.trace_ports = false;
      // Upload reads the shadow after the rotation, so the burst has to carry the moved colours
      // and not the old ones.
      EXPECT_EQ(Writes(pc::M().probes.port_trace), Upload(first, last))
          << int{mode} << " " << first;
      EXPECT_EQ(Writes(pc::M().probes.port_trace).size(), pc::M().probes.port_trace.size())
          << "no reads";
      // Modes 2 and 7 upload without moving anything, and the single entry 160..160 has nowhere to
      // move to. The shadow is not refilled between cases, but rotation only reorders it, so the
      // colours stay distinct.
      bool moves = (mode == 0 || mode == 1) && first != last;
      EXPECT_EQ(std::memcmp(before, driver::ShadowPalette, sizeof before) != 0, moves)
          << int{mode} << " " << first;
      for (int i = first; i <= last; ++i) ASSERT_EQ(Dac(i), Shadow(i));
    }
  }
}

TEST_F(Palette, ComponentsAreClampedTo0To63) {
  struct Case {
    int16_t red, green, blue;
    Rgb stored;
  };
  for (Case c : {Case{0, 0, 70, {0, 0, 63}}, Case{-5, 0, 0, {0, 0, 0}},
                 Case{64, 65, 63, {63, 63, 63}}, Case{-32768, 32767, 31, {0, 63, 31}}}) {
    // A leftover red of 9 makes the black shadow below prove that SetTargetEntry clears it.
    driver::ShadowPalette[200][0] = 9;
    driver::SetTargetEntry(200, c.red, c.green, c.blue);
    EXPECT_EQ(Target(200), c.stored);
    EXPECT_EQ(Shadow(200), (Rgb{0, 0, 0}));  // the shadow starts black
    driver::SetPaletteEntry(201, c.red, c.green, c.blue);
    EXPECT_EQ(Shadow(201), c.stored);
    EXPECT_EQ(Dac(201), c.stored);
  }
  EXPECT_TRUE(Trace([] { driver::SetTargetEntry(202, 1, 2, 3); }).empty()) << "no DAC write";
  EXPECT_EQ(Dac(202), (Rgb{0, 0, 0}));
}

// R(i) = 15 sin(i pi / 10) rounded, i = 1..20.
constexpr int kR[21] = {0,  5,  9,   12,  14,  15,  14,  12, 9,  5, 0,
                        -5, -9, -12, -14, -15, -14, -12, -9, -5, 0};

TEST_F(Palette, BuildPaletteValues) {
  // Entry 14 is expected to be black below, so this value shows that BuildPalette does not leave
  // old contents there.
  driver::ShadowPalette[14][0] = 5;
  driver::BuildPalette();
  std::vector<std::pair<int, Rgb>> want = {
      {0, {0, 0, 0}},     {10, {15, 10, 10}}, {11, {25, 20, 20}}, {12, {20, 10, 10}},
      {13, {35, 30, 30}}, {14, {0, 0, 0}},    {15, {0, 0, 0}},    {16, {20, 20, 20}},
      {17, {40, 40, 40}}, {18, {50, 50, 50}}, {19, {30, 30, 30}}, {20, {10, 0, 0}},
      {25, {30, 15, 0}},  {33, {62, 39, 16}}, {34, {63, 42, 18}}, {40, {63, 60, 30}},
      {41, {60, 60, 60}}, {100, {0, 0, 0}},   {181, {0, 0, 0}},   {189, {0, 0, 0}},
      {251, {0, 0, 0}},
  };
  // Entry 45 is grey[3] = 20, and entry 52 starts the next period at 34 again.
  const int grey[10] = {34, 34, 29, 20, 11, 6, 6, 11, 20, 29};  // from entry 42, period 10
  for (int i = 42; i <= 70; ++i)
    want.push_back({i, {grey[(i - 42) % 10], grey[(i - 42) % 10], grey[(i - 42) % 10]}});
  // kR[0] is not used. Only the sums with 50 can pass 63, as in kR[5] + 50 = 65; the lowest sum is
  // -15 + 35 = 20, so no lower bound is needed.
  for (int i = 1; i <= 20; ++i) {
    auto clamp = [](int v) { return std::min(v, 63); };
    want.push_back({100 + i, {clamp(kR[i] + 50), 0, 0}});
    want.push_back({120 + i, {clamp(kR[i] + 50), kR[i] + 40, 0}});
    want.push_back({140 + i, {0, 0, clamp(kR[i] + 50)}});
    want.push_back({160 + i, {0, kR[i] + 35, 0}});
  }
  for (auto [entry, rgb] : want) {
    EXPECT_EQ(Shadow(entry), rgb) << "entry " << entry;
    EXPECT_EQ(Dac(entry), rgb) << "entry " << entry;
  }
  EXPECT_EQ(Shadow(104), (Rgb{63, 0, 0}));  // 64 stored as 63
  EXPECT_EQ(Shadow(105), (Rgb{63, 0, 0}));  // 65 stored as 63
  EXPECT_EQ(Shadow(42), (Rgb{34, 34, 34}));
  // The blue ramp 0 to 60 exists only in the target table at this point; the shadow stays black
  // until the fade brings it up.
  for (int i = 190; i <= 250; ++i) {
    EXPECT_EQ(Target(i), (Rgb{0, 0, i - 190})) << i;
    EXPECT_EQ(Shadow(i), (Rgb{0, 0, 0})) << i;
  }
}

TEST_F(Palette, BackgroundFadesInIn61PassesEachAfterARetrace) {
  driver::BuildPalette();
  pc::M().probes.port_trace.clear();
  pc::M().probes.trace_ports = true;
  int passes = driver::FadeInBackground();
  pc::M().probes.trace_ports = false;
  EXPECT_EQ(passes, 61);
  int uploads = 0;
  bool waited = false;
  // Walks the trace in time order. A status read with bit 3 set marks a retrace, and the next
  // index write uses that mark up, so two uploads cannot share one retrace.
  for (const auto& a : pc::M().probes.port_trace) {
    if (!a.write && a.port == 0x3DA && (a.value & 0x08)) waited = true;
    if (a.write && a.port == 0x3C8) {
      EXPECT_EQ(a.value, 190);
      EXPECT_TRUE(waited) << "upload " << uploads << " without a retrace wait";
      waited = false;
      ++uploads;
    }
  }
  EXPECT_EQ(uploads, 61);
  for (int i = 190; i <= 250; ++i) {
    EXPECT_EQ(Shadow(i), Target(i)) << i;
    EXPECT_EQ(Dac(i), Target(i)) << i;
  }
  // Entry 101 was built as kR[1] + 50 = 55.
  EXPECT_EQ(Shadow(101), (Rgb{55, 0, 0})) << "other entries untouched";
}

TEST_F(Palette, PaletteStepRotatesFourRampsAndUploadsTheFadeWhileEnding) {
  FillDistinct();
  uint8_t before[256][3];
  std::memcpy(before, driver::ShadowPalette, sizeof before);
  // Takes the start index of each burst, which is enough to tell the uploads apart and show their
  // order.
  auto firsts = [](const std::vector<pc::PortAccess>& trace) {
    std::vector<int> f;
    for (const auto& a : trace) {
      if (a.write && a.port == 0x3C8) f.push_back(a.value);
    }
    return f;
  };
  EXPECT_EQ(firsts(Trace([] { driver::PaletteStep(false); })),
            (std::vector<int>{101, 121, 141, 161}));
  auto was = [&](int i) { return Rgb{before[i][0], before[i][1], before[i][2]}; };
  EXPECT_EQ(Shadow(101), was(102));  // red ramp down
  EXPECT_EQ(Shadow(119), was(101));
  EXPECT_EQ(Shadow(121), was(139));  // yellow ramp up
  EXPECT_EQ(Shadow(120), was(120));  // 120 and 140 stay in place
  EXPECT_EQ(Shadow(140), was(140));
  EXPECT_EQ(Shadow(160), was(141));  // 160 and 180 take part
  EXPECT_EQ(Shadow(161), was(180));
  // While ending, the four rotations still come first; the blocks from 10, 42 and 190 follow, then
  // single starts at 120, 140 and 160.
  EXPECT_EQ(firsts(Trace([] { driver::PaletteStep(true); })),
            (std::vector<int>{101, 121, 141, 161, 10, 42, 190, 120, 140, 160}));
  // FillDistinct changed only the shadow, so these DAC entries can match it only through an
  // upload.
  for (int i : {10, 41, 42, 70, 120, 140, 160, 190, 250}) EXPECT_EQ(Dac(i), Shadow(i)) << i;
}

TEST_F(Palette, FadeOutLowersEveryEntryButTheFirstUntilAllAreBlack) {
  for (int i = 0; i < 256; ++i) {
    for (int c = 0; c < 3; ++c) driver::ShadowPalette[i][c] = static_cast<uint8_t>(i % 64);
  }
  driver::ShadowPalette[0][0] = 40;
  driver::ShadowPalette[255][2] = 63;
  int lowering = 0;
  // The highest component is 63, so 63 calls lower something and return true; the next finds
  // nothing left and returns false.
  while (driver::FadeOutPass()) {
    ++lowering;
    // Ends the test if the fade never finishes, instead of looping for ever.
    ASSERT_LE(lowering, 63);
    EXPECT_EQ(driver::ShadowPalette[0][0], 40);
  }
  EXPECT_EQ(lowering, 63);
  for (int i = 1; i < 256; ++i) EXPECT_EQ(Shadow(i), (Rgb{0, 0, 0})) << i;
  EXPECT_FALSE(driver::FadeOutPass());
  EXPECT_EQ(Shadow(0), (Rgb{40, 0, 0}));
  // One pass moves each byte by one step only.
  driver::ShadowPalette[7][1] = 2;
  driver::ShadowPalette[8][2] = 1;
  EXPECT_TRUE(driver::FadeOutPass());
  EXPECT_EQ(Shadow(7), (Rgb{0, 1, 0}));
  EXPECT_EQ(Shadow(8), (Rgb{0, 0, 0}));
}

}  // namespace
