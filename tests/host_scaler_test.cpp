// The window's own enlargement of the picture: placement, pixels, borders, changed rows.
#include <gtest/gtest.h>

#ifdef VECBALLS_HAVE_WINDOW
#include <vector>

#include "host/window/scaler.h"

namespace {

// Multiplying by an odd constant modulo 2^24 gives neighbouring indices unrelated colours and
// repeats none within 2^24 pixels, so a pixel copied from the wrong place shows up. Frames made
// with seeds 1 and 2 differ at every index. The mask leaves the top byte zero.
pc::Frame Pattern(uint32_t seed) {
  pc::Frame f;
  for (size_t i = 0; i < f.pixels.size(); ++i) {
    f.pixels[i] = static_cast<uint32_t>((i * 2654435761u + seed) & 0xFFFFFF);
  }
  return f;
}

TEST(Scaler, TheLargestWholeScaleThatFitsCentred) {
  struct Case {
    int w, h;
    host::Placement want;
  };
  // The scale is the smaller of w / 320 and h / 240, rounded down: 1280x1024 gives 4, a 1280x960
  // picture, and (1024 - 960) / 2 = 32 rows above it. Odd margins round down, as 319 / 2 = 159 for
  // width 639. A window smaller than the picture keeps scale 1 and has its placement cut to
  // 300x200.
  const Case cases[] = {
      {960, 720, {3, 0, 0, 960, 720}},    {1280, 1024, {4, 0, 32, 1280, 960}},
      {1000, 800, {3, 20, 40, 960, 720}}, {639, 479, {1, 159, 119, 320, 240}},
      {320, 240, {1, 0, 0, 320, 240}},    {300, 200, {1, 0, 0, 300, 200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    host::Placement p = host::Place(c.w, c.h);
    EXPECT_EQ(p.scale, c.want.scale);
    EXPECT_EQ(p.x, c.want.x);
    EXPECT_EQ(p.y, c.want.y);
    EXPECT_EQ(p.width, c.want.width);
    EXPECT_EQ(p.height, c.want.height);
  }
}

TEST(Scaler, EveryTargetPixelIsItsSourcePixelOrBlack) {
  const pc::Frame frame = Pattern(7);
  for (auto [w, h] : {std::pair{960, 720}, {1000, 800}, {641, 481}, {1600, 960}, {300, 200}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    const int stride = w + 3;  // rows longer than the picture, as a surface's may be
    // The fill has a non-zero top byte, so a pixel left unwritten matches neither the pattern nor
    // black.
    std::vector<uint32_t> pixels(static_cast<size_t>(stride) * h, 0xDEADBEEF);
    host::Target target{pixels.data(), w, h, static_cast<size_t>(stride) * 4};
    host::Scale(frame, target);
    const host::Placement p = host::Place(w, h);
    int wrong = 0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        bool inside = x >= p.x && x < p.x + p.width && y >= p.y && y < p.y + p.height;
        // Works backwards from target to source: at 1000x800 the scale is 3 and the origin (20,
        // 40), so target pixel (23, 43) must show source pixel (1, 1).
        uint32_t want = inside ? frame.pixels[static_cast<size_t>((y - p.y) / p.scale) * 320 +
                                              static_cast<size_t>((x - p.x) / p.scale)]
                               : 0;
        wrong += pixels[static_cast<size_t>(y) * stride + x] != want;
      }
      // Past the row's width nothing is touched.
      EXPECT_EQ(pixels[static_cast<size_t>(y) * stride + w], 0xDEADBEEF);
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(Scaler, PixelsRedrawnAreOnlyThoseAsked) {
  const pc::Frame before = Pattern(1);
  const pc::Frame after = Pattern(2);
  struct Case {
    int first, end, x0, x1;
  };
  // Rows and columns are source pixels with the end excluded: rows 100 to 103 at scale 3 cover
  // target rows 300 to 308. The single-pixel cases sit at the right end of the first row and the
  // left end of the last.
  for (const Case& c : {Case{100, 103, 0, 320}, Case{100, 103, 50, 60}, Case{0, 1, 319, 320},
                        Case{239, 240, 0, 1}}) {
    SCOPED_TRACE(testing::Message()
                 << "rows " << c.first << ".." << c.end << ", columns " << c.x0 << ".." << c.x1);
    std::vector<uint32_t> pixels(960 * 720);
    host::Target target{pixels.data(), 960, 720, 960 * 4};
    host::Scale(before, target);
    host::ScaleRows(after, target, c.first, c.end, c.x0, c.x1);
    int wrong = 0;
    for (int y = 0; y < 720; ++y) {
      for (int x = 0; x < 960; ++x) {
        // A 960x720 target is exactly three times the picture, so there is no border and dividing
        // by 3 gives the source pixel.
        const bool asked = y / 3 >= c.first && y / 3 < c.end && x / 3 >= c.x0 && x / 3 < c.x1;
        const pc::Frame& want = asked ? after : before;
        wrong += pixels[static_cast<size_t>(y) * 960 + static_cast<size_t>(x)] !=
                 want.pixels[static_cast<size_t>(y / 3) * 320 + static_cast<size_t>(x / 3)];
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(Scaler, ChangedPixelsAreMarkedAndTakenOver) {
  pc::Frame previous = Pattern(3);
  pc::Frame frame = previous;
  frame.pixels[5 * 320 + 319] ^= 1;
  frame.pixels[239 * 320] ^= 0x10000;
  frame.pixels[100 * 320 + 40] ^= 2;
  // A row holds one range, so the changes at 40 and 200 and the earlier mark 10 to 20 join into 10
  // to 201, unchanged pixels between them included.
  frame.pixels[100 * 320 + 200] ^= 2;
  frame.time = 1234;
  host::RowSet changed;
  changed.Mark(17, 3, 9);     // marks from before stay
  changed.Mark(100, 10, 20);  // and widen with the new ones
  host::TakeChangedRows(frame, &previous, &changed);
  struct Want {
    size_t row;
    uint16_t first, end;
  };
  const Want want[] = {{5, 319, 320}, {17, 3, 9}, {100, 10, 201}, {239, 0, 1}};
  size_t marked = 0;
  // Counting the marked rows catches a row marked without a change, which the loop over the wanted
  // rows would miss.
  for (size_t y = 0; y < 240; ++y) marked += changed.test(y);
  EXPECT_EQ(marked, std::size(want));
  for (const Want& w : want) {
    SCOPED_TRACE(w.row);
    ASSERT_TRUE(changed.test(w.row));
    EXPECT_EQ(changed.first[w.row], w.first);
    EXPECT_EQ(changed.end[w.row], w.end);
  }
  EXPECT_EQ(previous.pixels, frame.pixels);
  EXPECT_EQ(previous.time, 1234);
  changed.reset();
  EXPECT_TRUE(changed.none());
}

}  // namespace
#else
// Stands in for the suite when the window is not compiled, so a run reports a skip.
TEST(Scaler, NotBuilt) {
  GTEST_SKIP() << "the window front end is not in this build";
}
#endif
