/*
 * Exercises the run-length coding of plane masks and the copies inside video memory that those
 * masks steer. Tests fill the four planes with known words, then either write a coded stream
 * straight into the shared PictureMask or TrailMask or have BuildPlaneMasks derive both from
 * pixels, and compare the planes after a copy. Because the streams are global state, the tests
 * reset it before setting the video mode, and a stream must be in place before the copy that reads
 * it. Raw copies are bracketed by LatchBegin and LatchEnd, while the picture, trail and block
 * copies are called on their own. Port traces and a record-by-record rerun check that the faster
 * paths leave the same registers, clock and planes.
 */
#include "gfx/latch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

#include "gfx/modex.h"
#include "gfx/pixels.h"
#include "pc/machine.h"
#include "pc/simd.h"
#include "pc/vga.h"

namespace {

using gfx::kMaskPositions;
using gfx::MaskStream;

// The four plane bytes at one offset as a single word, plane 0 in the low byte, so the last hex
// pair of an expected value is plane 0.
uint32_t Planes(const pc::Vga& vga, uint16_t offset) {
  uint32_t w = 0;
  for (int p = 0; p < 4; ++p) w |= static_cast<uint32_t>(vga.PlaneByte(p, offset)) << (8 * p);
  return w;
}

// Uses the same byte order as Planes, so a word written here reads back unchanged.
void SetPlanes(pc::Vga& vga, uint16_t offset, uint32_t word) {
  for (int p = 0; p < 4; ++p) vga.SetPlaneByte(p, offset, static_cast<uint8_t>(word >> (8 * p)));
}

// The raw mask bytes a coded stream stands for (kMaskPositions of them).
std::vector<uint8_t> Decode(const MaskStream& s) {
  // A byte with bit 4 clear is one mask, a lone zero included. A byte with bit 4 set takes the
  // next byte as a count of zero masks, and a count of 0 ends the stream.
  std::vector<uint8_t> raw;
  size_t i = 0;
  // Stopping one short of the end keeps the count byte in range even when the last byte read is a
  // code.
  while (i + 1 < s.size()) {
    uint8_t b = s[i++];
    if (!(b & 0x10)) {
      raw.push_back(b);
      continue;
    }
    uint8_t n = s[i++];
    if (n == 0) break;
    raw.insert(raw.end(), n, 0);
  }
  return raw;
}

class LatchTest : public testing::Test {
 protected:
  // The machine member is already built when this body runs, so the mode set here shows in the
  // planes and registers read through vga().
  LatchTest() {
    gfx::ResetProgramState();
    gfx::SetModeX();
  }
  pc::Vga& vga() { return m_.vga(); }
  pc::Machine m_;
};

struct CoderCase {
  const char* name;
  std::function<void(MaskStream&)> fill;  // the raw bytes, all 0Fh before
  std::vector<uint8_t> head;              // the coded stream starts so
  int length;                             // coded bytes, end record included
};

TEST(RunLengthCode, CodesCopiesSkipsAndTheEnd) {
  // A skip holds at most 250 (FAh) zeros, so 4480 zeros code as 17 x 250 = 4250 plus one skip of
  // 230 (E6h): 18 pairs and the end pair make 38 bytes.
  std::vector<uint8_t> all_zero;
  for (int i = 0; i < 17; ++i) all_zero.insert(all_zero.end(), {0x10, 0xFA});
  all_zero.insert(all_zero.end(), {0x10, 0xE6, 0x10, 0x00});
  // A lone zero stays one literal byte and two zeros become one pair, so neither changes the size:
  // 4480 + 2 = 4482. With 251 zeros, the pair 10 FA is followed by a literal 00, since one zero is
  // left over. 600 zeros give 250 + 250 + 100, or 6 bytes, then 3880 literals and the end pair.
  const CoderCase cases[] = {
      {"single zero", [](MaskStream& s) { s[1] = 0; }, {0x0F, 0x00, 0x0F, 0x0F}, 4482},
      {"two zeros", [](MaskStream& s) { s[1] = s[2] = 0; }, {0x0F, 0x10, 0x02, 0x0F}, 4482},
      {"600 zeros",
       [](MaskStream& s) { std::fill(s.begin(), s.begin() + 600, 0); },
       {0x10, 0xFA, 0x10, 0xFA, 0x10, 0x64, 0x0F},
       6 + 3880 + 2},
      {"251 zeros",
       [](MaskStream& s) { std::fill(s.begin(), s.begin() + 251, 0); },
       {0x10, 0xFA, 0x00, 0x0F},
       3 + 4229 + 2},
      {"all zero", [](MaskStream& s) { std::fill(s.begin(), s.begin() + kMaskPositions, 0); },
       all_zero, 38},
      {"no zero: the longest stream", [](MaskStream&) {}, {0x0F, 0x0F}, 4482},
      {"zeros up to the last position",
       [](MaskStream& s) { std::fill(s.begin() + 4477, s.begin() + kMaskPositions, 0); },
       {0x0F},
       4477 + 2 + 2},
  };
  for (const CoderCase& c : cases) {
    SCOPED_TRACE(c.name);
    MaskStream s{};
    std::fill(s.begin(), s.begin() + kMaskPositions, 0x0F);
    c.fill(s);
    // The coder rewrites the stream in place, so the raw bytes are kept for the round trip through
    // Decode.
    MaskStream raw = s;
    gfx::RunLengthCode(s);
    EXPECT_TRUE(std::equal(c.head.begin(), c.head.end(), s.begin()));
    // Fatal on failure, because the next lines index the stream by this length.
    ASSERT_LE(c.length, gfx::kMaskStreamSize);
    EXPECT_EQ(s[c.length - 2], 0x10);
    EXPECT_EQ(s[c.length - 1], 0x00);
    // Bytes after the end record must be zero, with nothing left of the longer raw masks.
    for (int i = c.length; i < gfx::kMaskStreamSize; ++i) EXPECT_EQ(s[i], 0) << i;
    EXPECT_EQ(Decode(s), std::vector<uint8_t>(raw.begin(), raw.begin() + kMaskPositions));
  }
}

TEST_F(LatchTest, MaskByteSelectsPlanesAndLeavesTheOthers) {
  SetPlanes(vga(), 60800, 0x44332211);
  SetPlanes(vga(), 3200, 0xDDCCBBAA);
  // 0Ah selects planes 1 and 3: these take 22h and 44h from the source, while planes 0 and 2 keep
  // AAh and CCh, giving 44CC22AAh.
  gfx::PictureMask = {0x0A, 0x10, 0x00};
  gfx::LatchCopyPicture(60800, 3200, 4480);
  EXPECT_EQ(Planes(vga(), 3200), 0x44CC22AAu);
  EXPECT_EQ(vga().SequencerReg(0x02), 0x0A);  // left at the last value written
  // FFh in the bit mask lets processor data through again; with 0 there, later pixel writes would
  // store latch contents instead.
  EXPECT_EQ(vga().GraphicsReg(0x08), 0xFF);
}

TEST_F(LatchTest, CountLimitsRecordsNotBytes) {
  struct Case {
    const char* name;
    MaskStream stream;
    uint16_t count;
    std::vector<uint16_t> copied;  // destination offsets that change
  };
  // A skip uses up one of the count just as a copy does. For 10 FA 0F, a count of 1 is spent on
  // the skip and nothing is copied; a count of 2 reaches the copy, which lands at offset 250.
  const Case cases[] = {
      {"count 1, a copy first", {0x0F, 0x0F, 0x10, 0x00}, 1, {0}},
      {"count 2", {0x0F, 0x0F, 0x10, 0x00}, 2, {0, 1}},
      {"count 1, a skip first", {0x10, 0xFA, 0x0F, 0x10, 0x00}, 1, {}},
      {"count 2 after a skip", {0x10, 0xFA, 0x0F, 0x10, 0x00}, 2, {250}},
      {"the end record stops early", {0x0F, 0x10, 0x00, 0x0F}, 4480, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // 300 offsets reach past the longest single skip. Each source word is nonzero and different,
    // so a changed destination also tells which source offset it came from.
    for (uint16_t i = 0; i < 300; ++i) {
      SetPlanes(vga(), static_cast<uint16_t>(60800 + i), 0x01020304u + i);
      SetPlanes(vga(), static_cast<uint16_t>(3200 + i), 0);
    }
    gfx::TrailMask = c.stream;
    gfx::LatchCopyTrail(60800, 3200, c.count);
    std::vector<uint16_t> changed;
    for (uint16_t i = 0; i < 300; ++i)
      if (Planes(vga(), static_cast<uint16_t>(3200 + i)) != 0) {
        changed.push_back(i);
        EXPECT_EQ(Planes(vga(), static_cast<uint16_t>(3200 + i)), 0x01020304u + i);
      }
    EXPECT_EQ(changed, c.copied);
  }
}

// The decoding of a stream is kept for the next calls with it: a change to any byte it read,
// the end record's last among them, makes the next call decode it again.
TEST_F(LatchTest, StreamChangedBetweenCallsIsDecodedAgain) {
  for (uint16_t i = 0; i < 8; ++i) SetPlanes(vga(), static_cast<uint16_t>(60800 + i), 0x11 + i);
  // The first end record hides the second copy record, so the first call touches offset 3200
  // alone.
  gfx::PictureMask = {0x0F, 0x10, 0x00, 0x0F, 0x10, 0x00};
  gfx::LatchCopyPicture(60800, 3200, 4480);
  EXPECT_EQ(Planes(vga(), 3200), 0x11u);
  EXPECT_EQ(Planes(vga(), 3203), 0u);
  // The stream now reads copy, skip 2, copy, end: the second copy falls at 1 + 2 = 3, where the
  // source holds 11h + 3 = 14h.
  gfx::PictureMask[2] = 0x02;  // the end record becomes a skip of two
  gfx::LatchCopyPicture(60800, 3200, 4480);
  EXPECT_EQ(Planes(vga(), 3203), 0x14u);
  gfx::PictureMask[0] = 0x01;  // the first copy record takes plane 0 alone
  SetPlanes(vga(), 3200, 0xAABBCCDD);
  gfx::LatchCopyPicture(60800, 3200, 4480);
  EXPECT_EQ(Planes(vga(), 3200), 0xAABBCC11u);
}

TEST_F(LatchTest, MaskedCopyWritesOnlyTheMapMaskPerCopyRecord) {
  gfx::PictureMask = {0x05, 0x10, 0x20, 0x0A, 0x10, 0x00};
  gfx::TrailMask = {0x0F, 0x10, 0x00};  // not used by the picture copy
  // Offset 33 is where the second copy record lands: one for the first copy and 32 (20h) for the
  // skip.
  SetPlanes(vga(), 60833, 0x11111111);
  m_.probes.trace_ports = true;
  gfx::LatchCopyPicture(60800, 3200, 100);
  std::vector<std::pair<int, int>> writes;
  for (const auto& a : m_.probes.port_trace) {
    EXPECT_TRUE(a.write);
    writes.push_back({a.port, a.value});
  }
  // Bit mask 0 first, so that writes store the latches, then the map mask index once and one data
  // write per copy record. The skip writes no port. The graphics index still points at register 8,
  // so the closing FFh needs only the data port.
  const std::vector<std::pair<int, int>> want = {{0x3CE, 0x08}, {0x3CF, 0x00}, {0x3C4, 0x02},
                                                 {0x3C5, 0x05}, {0x3C5, 0x0A}, {0x3CF, 0xFF}};
  EXPECT_EQ(writes, want);
  EXPECT_EQ(Planes(vga(), 3233), 0x11001100u);  // after one copy and a skip of 32
}

TEST_F(LatchTest, BlockCopyReproducesAllFourPlanes) {
  for (uint16_t i = 0; i < 4480; ++i)
    for (int p = 0; p < 4; ++p)
      vga().SetPlaneByte(p, static_cast<uint16_t>(41600 + i),
                         static_cast<uint8_t>(i * 7 + p * 61 + 3));
  // Marker words just before and just after the 4480 destination bytes show a copy that starts
  // early or runs long.
  SetPlanes(vga(), 3199, 0xCAFEBABE);
  SetPlanes(vga(), 3200 + 4480, 0xCAFEBABE);
  m_.probes.trace_ports = true;
  gfx::LatchCopyBlock(41600, 3200);

  int wrong = 0;
  for (uint16_t i = 0; i < 4480; ++i)
    wrong += Planes(vga(), static_cast<uint16_t>(3200 + i)) !=
             Planes(vga(), static_cast<uint16_t>(41600 + i));
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(Planes(vga(), 3199), 0xCAFEBABEu);
  EXPECT_EQ(Planes(vga(), 3200 + 4480), 0xCAFEBABEu);
  const auto& t = m_.probes.port_trace;
  // Fatal on failure, because the loop below indexes six entries.
  ASSERT_EQ(t.size(), 6u);
  const int want[6][2] = {{0x3C4, 0x02}, {0x3C5, 0xFF}, {0x3CE, 0x08},
                          {0x3CF, 0x00}, {0x3CE, 0x08}, {0x3CF, 0xFF}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(t[i].port, want[i][0]);
    EXPECT_EQ(t[i].value, want[i][1]);
  }
  // Pixel writes behave normally afterwards.
  gfx::PutPixel(1, 40, 9);
  // Pixel (1, 40) is plane 1 at 40 * 80 = 3200. Plane 0 there must still hold the 3 that the block
  // copy brought (i = 0, p = 0), which shows the map mask is set per pixel again.
  EXPECT_EQ(vga().PlaneByte(1, 3200), 9);
  EXPECT_EQ(vga().PlaneByte(0, 3200), static_cast<uint8_t>(3));
}

TEST_F(LatchTest, RawCopyWrapsInsideTheWindow) {
  SetPlanes(vga(), 65535, 0x0A0B0C0D);
  SetPlanes(vga(), 0, 0x01020304);
  gfx::LatchBegin();
  // Two bytes from 65535: the second source offset wraps to 0 and does not run past the 64 KB
  // window.
  gfx::LatchCopy(65535, 100, 2);
  gfx::LatchEnd();
  EXPECT_EQ(Planes(vga(), 100), 0x0A0B0C0Du);
  EXPECT_EQ(Planes(vga(), 101), 0x01020304u);
  EXPECT_EQ(vga().GraphicsReg(0x08), 0xFF);
}

// Reference masks for a block of rows top..top+55 of page 0, by the rule.
void ReferenceMasks(const pc::Vga& vga, int top, std::vector<uint8_t>& picture,
                    std::vector<uint8_t>& trail) {
  // Takes plain coordinates, since the edge rule also looks at the row above the block and the row
  // below it.
  auto pixel = [&](int x, int y) {
    return vga.PlaneByte(x & 3, static_cast<uint16_t>(y * 80 + (x >> 2)));
  };
  picture.assign(kMaskPositions, 0);
  trail.assign(kMaskPositions, 0);
  for (int r = 0; r < 56; ++r)
    for (int x = 0; x < 320; ++x) {
      int pos = r * 80 + x / 4, bit = 1 << (x & 3), y = top + r;
      if (pixel(x, y)) picture[pos] |= static_cast<uint8_t>(bit);
      // A lit pixel is an edge when the one below is clear, and a clear pixel when the one above
      // is lit. Each lower border therefore marks two rows, the last lit one and the clear one
      // under it.
      bool edge = pixel(x, y) ? pixel(x, y + 1) == 0 : pixel(x, y - 1) != 0;
      if (edge) trail[pos] |= static_cast<uint8_t>(bit);
    }
}

TEST_F(LatchTest, PlaneMasksMarkPictureAndLowerEdges) {
  gfx::PutPixel(0, 815, 5);  // bottom row, clear below: an edge
  gfx::PutPixel(6, 759, 3);  // above the top row: marks the clear pixel under it
  gfx::PutPixel(9, 770, 1);  // a run of two
  gfx::PutPixel(9, 771, 1);
  gfx::BuildPlaneMasks(760);
  std::vector<uint8_t> picture = Decode(gfx::PictureMask), trail = Decode(gfx::TrailMask);
  ASSERT_EQ(picture.size(), static_cast<size_t>(kMaskPositions));
  ASSERT_EQ(trail.size(), static_cast<size_t>(kMaskPositions));
  std::vector<uint8_t> want_picture(kMaskPositions, 0), want_trail(kMaskPositions, 0);
  // Row 55 is 815 - 760, at x = 0, so bit 0. Pixel (6, 759) lies outside the block and enters only
  // the trail, at byte 6 / 4 = 1 with bit 2 (04h). The run at rows 10 and 11 has its edge at rows
  // 11 and 12.
  want_picture[55 * 80] = 0x01;
  want_trail[55 * 80] = 0x01;
  want_trail[1] = 0x04;
  want_picture[10 * 80 + 2] = want_picture[11 * 80 + 2] = 0x02;
  want_trail[11 * 80 + 2] = want_trail[12 * 80 + 2] = 0x02;
  EXPECT_EQ(picture, want_picture);
  EXPECT_EQ(trail, want_trail);

  // A dense random picture against the rule.
  std::mt19937 rng(7);
  // About two pixels in three are lit, so both kinds of edge turn up throughout the block.
  for (int y = 760; y < 816; ++y)
    for (int x = 0; x < 320; ++x)
      gfx::PutPixel(static_cast<int16_t>(x), static_cast<int16_t>(y),
                    rng() % 3 ? static_cast<uint8_t>(1 + rng() % 250) : uint8_t{0});
  gfx::BuildPlaneMasks(760);
  ReferenceMasks(vga(), 760, want_picture, want_trail);
  EXPECT_EQ(Decode(gfx::PictureMask), want_picture);
  EXPECT_EQ(Decode(gfx::TrailMask), want_trail);
}

TEST_F(LatchTest, FullPictureCodesToTheLongestStreamAndCopiesWhole) {
  for (int y = 760; y < 816; ++y)
    gfx::DrawLine(0, static_cast<int16_t>(y), 319, static_cast<int16_t>(y), 7);
  gfx::BuildPlaneMasks(760);
  // With no zero mask to shorten, the 4480 literals fill indices 0 to 4479 and the end pair
  // follows directly.
  EXPECT_EQ(gfx::PictureMask[4479], 0x0F);
  EXPECT_EQ(gfx::PictureMask[4480], 0x10);
  EXPECT_EQ(gfx::PictureMask[4481], 0x00);
  gfx::LatchCopyPicture(60800, 3200, 4480);
  int wrong = 0;
  for (uint16_t i = 0; i < 4480; ++i)
    wrong += Planes(vga(), static_cast<uint16_t>(3200 + i)) != 0x07070707u;
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(Planes(vga(), 3200 + 4480), 0u);
}

// The intro's way of moving a picture up: the trail from the background one row below the
// new position, then the picture at the new position.
TEST(LatchTrail, TrailThenPictureLeavesBackgroundPlusMovedPicture) {
  struct Case {
    int rows_moved;
    bool bottom_row_used;  // a two-row move cannot clean the block's last row
  };
  // The trail mask is laid one row below the new position. After a two-row move, the old picture's
  // row 55 lies one row beyond the mask's 56 rows, so that case leaves the last picture row clear.
  for (Case c : {Case{1, true}, Case{2, false}}) {
    SCOPED_TRACE(c.rows_moved);
    pc::Machine m;
    gfx::ResetProgramState();
    gfx::SetModeX();
    pc::Vga& vga = m.vga();
    std::mt19937 rng(11);
    // Background rows 0-278 of BackgroundArea; row 279 (video row 759) stays clear as the
    // row above the picture.
    for (int row = 480; row < 759; ++row)
      for (int col = 0; col < 80; ++col)
        SetPlanes(vga, static_cast<uint16_t>(row * 80 + col),
                  static_cast<uint32_t>(rng()) | 0x01010101u);
    int picture_rows = c.bottom_row_used ? 56 : 55;
    for (int r = 0; r < picture_rows; ++r)
      for (int x = 0; x < 320; ++x)
        if (rng() % 2)
          vga.SetPlaneByte(x & 3, static_cast<uint16_t>(60800 + r * 80 + x / 4),
                           static_cast<uint8_t>(1 + rng() % 255));
    // Must follow the drawing of the picture, as both masks are taken from its pixels.
    gfx::BuildPlaneMasks(760);

    gfx::LatchBegin();
    // 38400 is row 480 and 19200 bytes are 240 rows of 80, the whole visible page.
    gfx::LatchCopy(38400, 0, 19200);  // page 0 := the background
    gfx::LatchEnd();
    const int old_row = 150, new_row = old_row - c.rows_moved;
    gfx::LatchCopyPicture(60800, old_row * 80, 4480);
    // Source and destination are the same row of the background and of the page, so the restored
    // pixels fit their surroundings. Old pixels that the moved picture won't cover are the ones
    // this has to clean; the others are overwritten by the next copy.
    gfx::LatchCopyTrail(static_cast<uint16_t>(38400 + (new_row + 1) * 80),
                        static_cast<uint16_t>((new_row + 1) * 80), 4480);
    gfx::LatchCopyPicture(60800, static_cast<uint16_t>(new_row * 80), 4480);

    int wrong = 0;
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 320; ++x) {
        uint8_t want = vga.PlaneByte(x & 3, static_cast<uint16_t>((480 + y) * 80 + x / 4));
        int r = y - new_row;
        if (r >= 0 && r < 56) {
          uint8_t pic = vga.PlaneByte(x & 3, static_cast<uint16_t>(60800 + r * 80 + x / 4));
          // A zero picture pixel is transparent, so the background is expected there.
          if (pic) want = pic;
        }
        wrong += vga.PlaneByte(x & 3, static_cast<uint16_t>(y * 80 + x / 4)) != want;
      }
    EXPECT_EQ(wrong, 0);
  }
}

}  // namespace

// A masked copy's records go at once where nothing can come between their accesses; the
// planes, the clock, the registers and an event falling due inside the copy must come out
// as record by record (which tracing the ports makes the copy take).
TEST(LatchMaskedRuns, SameAsRecordByRecord) {
  struct Outcome {
    std::vector<uint32_t> planes;
    // event_seen_at stays at -1 when no event ran, so an event missed by one path only shows as a
    // difference.
    pc::Time now = 0, event_seen_at = -1;
    uint8_t map_mask = 0;
  };
  // Builds a new machine from a fixed seed on each call, so two outcomes can differ only through
  // the event time, the tracing and the active kernel level.
  auto copy = [](pc::Time event_after, bool record_by_record) {
    pc::Machine m;
    gfx::ResetProgramState();
    gfx::SetModeX();
    std::mt19937 rng(5);
    for (uint32_t off = 0; off < 0x10000; ++off)
      SetPlanes(m.vga(), static_cast<uint16_t>(off), static_cast<uint32_t>(rng()));
    // Masks stay below 10h, so none can be taken for a skip code. The extra zeros give the coder
    // both lone zeros and runs.
    for (int k = 0; k < kMaskPositions; ++k)
      gfx::PictureMask[k] = rng() % 3 == 0 ? 0 : static_cast<uint8_t>(rng() & 0x0F);
    gfx::RunLengthCode(gfx::PictureMask);
    Outcome out;
    // A negative delay means no event is scheduled.
    if (event_after >= 0)
      m.Schedule(m.Now() + event_after, [&out, &m] { out.event_seen_at = m.Now(); });
    m.probes.trace_ports = record_by_record;
    gfx::LatchCopyPicture(60800, 3200, 4480);
    out.now = m.Now();
    out.map_mask = m.vga().SequencerReg(2);
    for (uint32_t off = 0; off < 0x10000; ++off)
      out.planes.push_back(Planes(m.vga(), static_cast<uint16_t>(off)));
    return out;
  };
  for (pc::Time event_after : {pc::Time{-1}, pc::Microseconds(700), pc::Microseconds(2001)}) {
    SCOPED_TRACE(event_after);
    // One traced run is the reference for all kernel levels at this event time.
    const Outcome records = copy(event_after, true);
    for (pc::SimdLevel level : pc::AvailableSimdLevels()) {
      SCOPED_TRACE(pc::SimdLevelName(level));
      pc::ScopedSimdLevel at(level);
      const Outcome runs = copy(event_after, false);
      // Compared as a plain truth value, so a mismatch doesn't print the plane words.
      EXPECT_TRUE(runs.planes == records.planes);
      EXPECT_EQ(runs.now, records.now);
      EXPECT_EQ(runs.map_mask, records.map_mask);
      EXPECT_EQ(runs.event_seen_at, records.event_seen_at);
    }
  }
}
