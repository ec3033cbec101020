/*
 * Checks the Mode X pixel and line routines by reading the four VGA planes directly, so most
 * results do not depend on the routine that reads pixels back. The port trace adds what the planes
 * cannot show: which plane was selected, with how many accesses, and in which order a line was
 * plotted. Every case starts from a reset program state on its own machine.
 */
#include "gfx/pixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "gfx/modex.h"
#include "pc/machine.h"
#include "pc/vga.h"

namespace {

using Point = std::pair<int, int>;

class PixelsTest : public testing::Test {
 protected:
  PixelsTest() {
    gfx::ResetProgramState();
    gfx::SetModeX();
  }
  pc::Vga& vga() { return m_.vga(); }
  // Pixel (x, y) of page 0, straight from the planes.
  uint8_t At(int x, int y) {
    // The low two bits of x choose the plane and the rest the byte, 80 to a row. For (319, 239)
    // that is plane 3, offset 239 * 80 + 79 = 19199.
    return vga().PlaneByte(x & 3, static_cast<uint16_t>(y * 80 + (x >> 2)));
  }
  // Every set pixel of page 0's rows 0-59, in row order.
  std::vector<Point> SetPixels() {
    // Only 60 of the rows are scanned, so a pixel set lower down goes unseen here.
    std::vector<Point> out;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 320; ++x)
        if (At(x, y)) out.push_back({x, y});
    return out;
  }
  pc::Machine m_;
};

TEST_F(PixelsTest, PutPixelSelectsThePlaneWithOneWordWrite) {
  m_.probes.trace_ports = true;
  gfx::PutPixel(319, 239, 77);
  // One word write to 3C4h appears as two byte accesses: the index at 3C4h and the mask at 3C5h.
  // The mask is 1 << (319 & 3) = 08h.
  ASSERT_EQ(m_.probes.port_trace.size(), 2u);
  EXPECT_EQ(m_.probes.port_trace[0].port, 0x3C4);
  EXPECT_EQ(m_.probes.port_trace[0].value, 0x02);
  EXPECT_EQ(m_.probes.port_trace[1].port, 0x3C5);
  EXPECT_EQ(m_.probes.port_trace[1].value, 0x08);
  EXPECT_EQ(vga().PlaneByte(3, 19199), 77);
  EXPECT_EQ(vga().SequencerReg(0x02), 0x08);  // left on the last pixel's plane

  gfx::DrawPage = gfx::kPage1;
  gfx::PutPixel(0, 0, 5);
  // A page is 240 rows of 80 bytes, so page 1 starts at 19200.
  EXPECT_EQ(vga().PlaneByte(0, 19200), 5);
}

TEST_F(PixelsTest, GetPixelReadsBackWithoutDisturbingNeighbours) {
  gfx::DrawPage = gfx::kPictureArea;
  // These four pixels share one byte offset and differ only in plane, so a wrong plane selection
  // would overwrite or return a neighbour.
  for (int x = 8; x < 12; ++x) gfx::PutPixel(static_cast<int16_t>(x), 3, static_cast<uint8_t>(x));
  gfx::PutPixel(9, 3, 0);  // colour 0 is written like any other
  m_.probes.trace_ports = true;
  EXPECT_EQ(gfx::GetPixel(10, 3), 10);
  ASSERT_EQ(m_.probes.port_trace.size(), 2u);
  EXPECT_EQ(m_.probes.port_trace[0].port, 0x3CE);
  EXPECT_EQ(m_.probes.port_trace[0].value, 0x04);
  EXPECT_EQ(m_.probes.port_trace[1].port, 0x3CF);
  // Reading selects a plane by number, 10 & 3 = 2, while writing uses a bit mask.
  EXPECT_EQ(m_.probes.port_trace[1].value, 0x02);
  EXPECT_EQ(gfx::GetPixel(8, 3), 8);
  EXPECT_EQ(gfx::GetPixel(9, 3), 0);
  EXPECT_EQ(gfx::GetPixel(11, 3), 11);
  EXPECT_EQ(vga().PlaneByte(3, 60800 + 3 * 80 + 2), 11);
}

TEST_F(PixelsTest, OffsetsWrapInsideTheSegment) {
  // Row 820 of A000h lies at 65600, which wraps to offset 64.
  gfx::PutPixel(2, 820, 9);
  EXPECT_EQ(vga().PlaneByte(2, 64), 9);
  EXPECT_EQ(gfx::GetPixel(2, 820), 9);
  // Pixel (258, 0) is plane 2, offset 64, the same byte that row 820 wrapped to.
  EXPECT_EQ(gfx::GetPixel(258, 0), 9);
}

struct LineCase {
  const char* name;
  int x1, y1, x2, y2;
  std::vector<Point> pixels;  // in the order they are plotted
};

TEST(DrawLine, StepsFromTheLeftEndAndEndsOnTheFarPoint) {
  // The cases fix how ties fall: the shallow line at x = 5 has y = 1.5 and plots 2, while the
  // steep one at y = 5 has x = 1.5 and plots 1.
  const LineCase cases[] = {
      {"one point", 7, 9, 7, 9, {{7, 9}}},
      {"shallow",
       0,
       0,
       10,
       3,
       {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 2}, {6, 2}, {7, 2}, {8, 2}, {9, 3}, {10, 3}}},
      {"steep",
       0,
       0,
       3,
       10,
       {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {2, 6}, {2, 7}, {2, 8}, {3, 9}, {3, 10}}},
      {"right to left, rising", 5, 0, 0, 5, {{0, 5}, {1, 4}, {2, 3}, {3, 2}, {4, 1}, {5, 0}}},
      {"vertical from the second point",
       5,
       5,
       5,
       0,
       {{5, 0}, {5, 1}, {5, 2}, {5, 3}, {5, 4}, {5, 5}}},
      {"diagonal tie", 0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new machine for each case leaves no pixels or trace from the line before.
    pc::Machine m;
    gfx::ResetProgramState();
    gfx::SetModeX();
    m.probes.trace_ports = true;
    gfx::DrawLine(static_cast<int16_t>(c.x1), static_cast<int16_t>(c.y1),
                  static_cast<int16_t>(c.x2), static_cast<int16_t>(c.y2), 4);
    std::vector<Point> expected = c.pixels;
    // The scan below finds pixels row by row, so the plotting order is sorted by y and then x to
    // match.
    std::sort(expected.begin(), expected.end(),
              [](Point a, Point b) { return a.second != b.second ? a.second < b.second : a < b; });
    std::vector<Point> got;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x)
        if (m.vga().PlaneByte(x & 3, static_cast<uint16_t>(y * 80 + (x >> 2))) == 4)
          got.push_back({x, y});
    EXPECT_EQ(got, expected);
    // The plotting order shows in the plane of each PutPixel's Map Mask write.
    std::vector<int> planes, want_planes;
    for (const auto& a : m.probes.port_trace)
      if (a.write && a.port == 0x3C5) planes.push_back(a.value);
    // A mask gives only x modulo 4, so it proves the order but not the place; the pixel comparison
    // above proves the place.
    for (Point p : c.pixels) want_planes.push_back(1 << (p.first & 3));
    EXPECT_EQ(planes, want_planes);
  }
}

TEST_F(PixelsTest, FullRowLineSetsEveryPixelColourZeroIncluded) {
  // Row 17 is filled with 200 first, so the second pass shows that colour 0 really overwrites and
  // is not skipped as transparent.
  for (uint8_t colour : {uint8_t{200}, uint8_t{0}}) {
    gfx::DrawLine(0, 17, 319, 17, colour);
    int matching = 0;
    for (int x = 0; x < 320; ++x) matching += At(x, 17) == colour;
    EXPECT_EQ(matching, 320);
  }
  gfx::DrawLine(0, 18, 319, 18, 3);
  // Row 17 is back to 0, so the only set pixels are the 320 of row 18.
  EXPECT_EQ(SetPixels().size(), 320u);
  EXPECT_EQ(At(319, 18), 3);
  EXPECT_EQ(At(0, 19), 0);
}

}  // namespace
