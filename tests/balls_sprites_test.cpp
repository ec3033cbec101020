/*
 * Draws balls into Mode X video memory and reads the page back as plain pixels to compare shape,
 * colour, clipping and port traffic. ClearPage, DrawBall and ReadPage form the usual cycle, and
 * Measure reduces a picture to a pixel count and its bounds. Colour 0 counts as background
 * throughout. ClearPage and ReadPage write VGA registers themselves, so tests that inspect the
 * port trace switch tracing on only around the drawing call.
 */
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <vector>

#include "balls/ball_table.h"
#include "balls/sprites.h"
#include "gfx/modex.h"
#include "pc/bios.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "pc/ports.h"
#include "pc/vga.h"

namespace {

// The lowest accepted ball, at y 240, reaches row 257.
constexpr int kRows = 260;  // a page and the rows below it that a low ball reaches

// A page read back plane by plane through the read map select, one byte per pixel.
struct Picture {
  std::vector<uint8_t> pixels = std::vector<uint8_t>(320 * kRows);
  uint8_t at(int column, int row) const { return pixels[row * 320 + column]; }
  bool operator==(const Picture&) const = default;
};

Picture ReadPage(uint16_t page) {
  Picture p;
  for (int plane = 0; plane < 4; ++plane) {
    // Low byte 4 selects the read map register and the high byte is the plane, so plane 2 sends
    // 0x0204.
    pc::outpw(0x3CE, static_cast<uint16_t>(plane << 8 | 0x04));
    for (int row = 0; row < kRows; ++row) {
      for (int b = 0; b < 80; ++b) {
        // Each address holds four neighbouring pixels, one per plane: byte 25 of a row in plane 1
        // is column 101.
        p.pixels[row * 320 + b * 4 + plane] = pc::peekb(page, static_cast<uint16_t>(row * 80 + b));
      }
    }
  }
  return p;
}

// With all four planes enabled, one byte store clears four pixels. The map mask stays at 0x0F
// afterwards, so a drawing routine has to select its own planes.
void ClearPage(uint16_t page) {
  pc::outpw(0x3C4, 0x0F02);
  for (int off = 0; off < kRows * 80; ++off) pc::pokeb(page, static_cast<uint16_t>(off), 0);
}

// The defaults describe an empty picture: count 0 and bounds that the first pixel found replaces.
struct Footprint {
  int count = 0, left = 999, right = -1, top = 999, bottom = -1;
};

Footprint Measure(const Picture& p) {
  Footprint f;
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < 320; ++column) {
      if (!p.at(column, row)) continue;
      ++f.count;
      f.left = std::min(f.left, column);
      f.right = std::max(f.right, column);
      f.top = std::min(f.top, row);
      f.bottom = std::max(f.bottom, row);
    }
  }
  return f;
}

class BallsSprites : public ::testing::Test {
 protected:
  void SetUp() override {
    gfx::ResetProgramState();
    balls::ResetProgramState();
    pc::bios::SetVideoMode(0x13);
    gfx::SetModeX();
    ClearPage(gfx::kPage0);
  }
  pc::Machine machine_;
};

struct DepthCase {
  int16_t depth;
  int size;  // 0: nothing drawn
};

// Both ends of each band of 128 depths. From 0 to 895 the size is 7 - depth / 128, so 300 gives 5;
// negative depths give 8, and from 896 on nothing is drawn.
const DepthCase kDepths[] = {{-2000, 8}, {-2, 8},  {-1, 8},  {0, 7},   {127, 7}, {128, 6}, {255, 6},
                             {256, 5},   {383, 5}, {384, 4}, {511, 4}, {512, 3}, {639, 3}, {640, 2},
                             {767, 2},   {768, 1}, {895, 1}, {896, 0}, {5000, 0}};
constexpr int kPixels[9] = {0, 1, 9, 21, 37, 69, 97, 137, 177};

TEST_F(BallsSprites, DepthSelectsADiscOfTheSizesPixels) {
  const std::set<int> shades = {20, 21, 23, 25, 27, 29, 31, 33, 35, 37, 39, 41};
  const int x = 100, y = 60;
  for (DepthCase c : kDepths) {
    ClearPage(gfx::kPage0);
    balls::DrawBall(x, y, c.depth);
    Picture p = ReadPage(gfx::kPage0);
    EXPECT_EQ(Measure(p).count, kPixels[c.size]) << "depth " << c.depth;
    EXPECT_EQ(balls::SizeForDepth(c.depth), c.size) << "depth " << c.depth;
    // The disc is centred at (x + 11, y + 10). The limit equals k * (k - 1), which puts the edge
    // about half a pixel inside radius k: size 2 has limit 2 and keeps the full 3 by 3 block of 9
    // pixels, and size 8 has limit 56 and reaches 7 pixels each way.
    const int k = c.size, r2 = (k - 1) * (k - 1) + (k - 1);
    for (int dy = 0; dy < 22 && k > 0; ++dy) {
      for (int dx = 0; dx < 23; ++dx) {
        bool inside = (dx - 11) * (dx - 11) + (dy - 10) * (dy - 10) <= r2;
        uint8_t colour = p.at(x + dx, y + dy);
        ASSERT_EQ(colour != 0, inside) << "size " << k << " at " << dx << "," << dy;
        if (inside) {
          ASSERT_TRUE(shades.count(colour)) << int{colour};
        }
      }
    }
  }
}

TEST_F(BallsSprites, SpotColoursOfThePictures) {
  struct Spot {
    int16_t depth;
    int dx, dy, colour;
  };
  // Offsets count from the position passed to DrawBall, not from the disc's centre.
  for (Spot s : {Spot{-1, 9, 8, 41}, Spot{-1, 4, 8, 31}, Spot{-1, 18, 11, 21}, Spot{-1, 13, 17, 20},
                 Spot{-1, 9, 3, 25}, Spot{0, 9, 8, 41}, Spot{0, 17, 10, 23}, Spot{200, 8, 8, 41},
                 Spot{300, 8, 8, 41}, Spot{400, 9, 8, 37}, Spot{600, 10, 8, 31},
                 Spot{700, 10, 9, 21}, Spot{700, 12, 9, 20}, Spot{895, 11, 10, 20}}) {
    ClearPage(gfx::kPage0);
    balls::DrawBall(100, 60, s.depth);
    EXPECT_EQ(ReadPage(gfx::kPage0).at(100 + s.dx, 60 + s.dy), s.colour)
        << "depth " << s.depth << " at " << s.dx << "," << s.dy;
  }
}

TEST_F(BallsSprites, SamePictureForEveryColumnModFour) {
  const int16_t depths[] = {-1, 0, 200, 300, 400, 600, 700, 800};
  for (int16_t depth : depths) {
    std::vector<uint8_t> first;
    const int16_t columns[] = {120, 121, 122, 123};
    for (int16_t x : columns) {
      ClearPage(gfx::kPage0);
      balls::DrawBall(x, 80, depth);
      Picture p = ReadPage(gfx::kPage0);
      std::vector<uint8_t> window;
      for (int dy = 0; dy < 22; ++dy) {
        for (int dx = 0; dx < 23; ++dx) window.push_back(p.at(x + dx, 80 + dy));
      }
      // Equal counts for the whole page and the window show that no pixel landed outside the
      // window.
      EXPECT_EQ(Measure(p).count,
                std::count_if(window.begin(), window.end(), [](uint8_t v) { return v != 0; }));
      // The first column's window becomes the reference for the other three alignments.
      if (first.empty()) {
        first = window;
      } else {
        EXPECT_EQ(window, first) << "depth " << depth << " x " << x;
      }
    }
  }
}

TEST_F(BallsSprites, AcceptedAndRejectedPositions) {
  struct Case {
    int16_t x, y, d;
    Footprint want;  // count 0: nothing drawn
  };
  // Accepted positions are x 0..300 and y 40..240, both ends included. At (0, 40) a size 8 ball
  // spans columns 11 - 7 = 4 to 18 and rows 43 to 57.
  const Case cases[] = {
      {0, 40, -1, {177, 4, 18, 43, 57}},
      {300, 240, -1, {177, 304, 318, 243, 257}},
      {300, 40, 0, {137, 305, 317, 44, 56}},
      {0, 240, 895, {1, 11, 11, 250, 250}},
      {301, 100, 0, {}},
      {-1, 100, 0, {}},
      {100, 39, 0, {}},
      {100, 241, 0, {}},
      {-32768, 100, 0, {}},
      {100, -32768, 0, {}},
  };
  for (const Case& c : cases) {
    ClearPage(gfx::kPage0);
    pc::M().probes.port_trace.clear();
    pc::M().probes.trace_ports = true;
    balls::DrawBall(c.x, c.y, c.d);
    // Off again before ReadPage, whose own register writes would otherwise fill the trace.
    pc::M().probes.trace_ports = false;
    Footprint f = Measure(ReadPage(gfx::kPage0));
    EXPECT_EQ(f.count, c.want.count) << c.x << "," << c.y;
    if (c.want.count == 0) {
      EXPECT_TRUE(pc::M().probes.port_trace.empty()) << "rejected balls touch no register";
      continue;
    }
    EXPECT_EQ(f.left, c.want.left) << c.x << "," << c.y;
    EXPECT_EQ(f.right, c.want.right) << c.x << "," << c.y;
    EXPECT_EQ(f.top, c.want.top) << c.x << "," << c.y;
    EXPECT_EQ(f.bottom, c.want.bottom) << c.x << "," << c.y;
  }
}

TEST_F(BallsSprites, OneMapMaskWritePerPlaneLeavingPlaneXModFour) {
  const int16_t columns[] = {40, 41, 42, 43};
  for (int16_t x : columns) {
    pc::M().probes.port_trace.clear();
    pc::M().probes.trace_ports = true;
    balls::DrawBall(x, 100, -1);
    pc::M().probes.trace_ports = false;
    std::vector<std::pair<uint16_t, uint8_t>> writes;
    for (const auto& a : pc::M().probes.port_trace) {
      ASSERT_TRUE(a.write) << "no port reads";
      writes.push_back({a.port, a.value});
    }
    std::vector<std::pair<uint16_t, uint8_t>> want;
    // The planes are visited from x + 1 round to x: for x = 41 the masks are 4, 8, 1 and 2, and
    // the last one stays in the register.
    for (int g = 1; g <= 4; ++g) {
      want.push_back({0x3C4, 0x02});
      want.push_back({0x3C5, static_cast<uint8_t>(1 << ((x + g) & 3))});
    }
    EXPECT_EQ(writes, want) << "x " << x;
    EXPECT_EQ(pc::M().vga().SequencerReg(2), 1 << (x & 3));
  }
}

TEST_F(BallsSprites, LaterBallsCoverEarlierOnesOnlyWhereOpaque) {
  balls::DrawBall(100, 60, 300);  // size 5
  Picture small = ReadPage(gfx::kPage0);
  ClearPage(gfx::kPage0);
  balls::DrawBall(100, 60, -1);  // size 8
  Picture large = ReadPage(gfx::kPage0);
  // Drawn without clearing, so the small ball lies over the large one.
  balls::DrawBall(100, 60, 300);
  Picture both = ReadPage(gfx::kPage0);
  for (size_t i = 0; i < both.pixels.size(); ++i) {
    ASSERT_EQ(both.pixels[i], small.pixels[i] ? small.pixels[i] : large.pixels[i]) << i;
  }
}

TEST_F(BallsSprites, DrawBallsGoesBackToFrontIntoTheDrawPage) {
  // Ball 1 large, ball 2 small, at the same place; DrawOrder (2, 1) puts ball 2 on top.
  balls::BallCount = 2;
  for (int i : {1, 2}) {
    balls::ScreenX[i] = 100;
    balls::ScreenY[i] = 20;  // page row 60
  }
  balls::Depth[1] = -1;
  balls::Depth[2] = 300;
  balls::DrawOrder[1] = 2;
  balls::DrawOrder[2] = 1;
  ClearPage(gfx::kPage1);
  // Builds the expected picture on page 0 with direct calls, large ball first. The page is then
  // cleared, so that the last count shows DrawBalls kept to page 1.
  balls::DrawBall(100, 60, -1);
  balls::DrawBall(100, 60, 300);
  Picture want = ReadPage(gfx::kPage0);
  ClearPage(gfx::kPage0);

  gfx::DrawPage = gfx::kPage1;
  balls::DrawBalls();
  EXPECT_EQ(ReadPage(gfx::kPage1), want);
  EXPECT_EQ(Measure(ReadPage(gfx::kPage0)).count, 0);

  balls::DrawOrder[1] = 1;  // now the large one is drawn last and hides the small one
  balls::DrawOrder[2] = 2;
  balls::DrawBalls();
  // Offset (9, 8) in the ball, where the size 8 picture has colour 41.
  EXPECT_EQ(ReadPage(gfx::kPage1).at(109, 68), 41);
}

}  // namespace
