// The X-ray view's renderer, from snapshots made here: each part lands where the layout and
// the state say.
#include <gtest/gtest.h>

#include "gfx/modex.h"
#include "host/xray/label_font.h"
#include "host/xray/render.h"
#include "host/xray/render_parts.h"

namespace {

using host::xray::Layout;
using host::xray::Picture;
using host::xray::Snapshot;

// A snapshot of the show's layout: the memory map's regions, a grey ramp palette, a card.
Snapshot ShowState() {
  Snapshot s;
  // Multiplying by 010101h copies the index into red, green and blue: 128 becomes 808080h.
  for (int i = 0; i < 256; ++i) s.palette[i] = static_cast<uint32_t>(i) * 0x010101;
  s.regions = {{"PAGE 0", gfx::kPage0Offset, gfx::kPageRows},
               {"PAGE 1", gfx::kPage1Offset, gfx::kPageRows},
               {"BACKGROUND", gfx::kBackgroundOffset, gfx::kPageRows},
               {"PICTURE AREA", gfx::kPictureAreaOffset, 59}};
  s.graphics = true;
  s.start_address = gfx::kPage1Start;
  s.line_compare = 399;
  // Each row of video memory is shown on two scan lines, so line compare 399 covers 200 rows.
  s.scan_doubling = 2;
  s.draw_offset = gfx::kPage0Offset;
  s.card = true;
  s.have_buffer = true;
  s.half_length = 1000;
  s.second_half = 0x8000;
  // The halves are 1000 bytes each, at 0 and at 8000h, so the buffer has to reach the end of the
  // second one. 128 is the middle level of unsigned samples, a flat wave.
  s.buffer.assign(0x8000 + 1000, 128);
  s.transfer = true;
  return s;
}

TEST(XrayRender, VideoMemoryBytesArePixelsInTheirPlaneAndRowInThePalettesColour) {
  struct Case {
    int plane;
    int offset;
    uint8_t colour;
  };
  // The cases include the edges of the map: offset 79 in plane 3 is the last pixel of row 0, and
  // offset 65535 is byte 15 of row 819, which puts plane 3 at x = 63.
  const Case cases[] = {{0, 0, 7},
                        {3, 79, 200},
                        {1, gfx::kPage1Offset + 5, 33},
                        {2, gfx::kBackgroundStart, 90},
                        {3, 65535, 255}};
  Snapshot s = ShowState();
  s.graphics = false;  // no page markers over the pixels
  s.palette[7] = 0xFF0000;
  s.palette[200] = 0x00FF00;
  s.palette[33] = 0x0000FF;
  s.palette[90] = 0x123456;
  s.palette[255] = 0xABCDEF;
  for (const Case& c : cases) s.video[4 * c.offset + c.plane] = c.colour;
  const Picture p = host::xray::Render(s);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    const int x = Layout::kMemoryX + 4 * (c.offset % 80) + c.plane;
    const int y = Layout::kMemoryY + c.offset / 80;
    EXPECT_EQ(p.At(x, y), s.palette[c.colour]);
    // Its neighbour in the next plane is another pixel, still colour 0.
    if (c.plane < 3) {
      EXPECT_EQ(p.At(x + 1, y), s.palette[0]);
    }
  }
}

TEST(XrayRender, RegionsAreBracketedAtTheRowsTheMemoryMapGivesThem) {
  const Snapshot s = ShowState();
  const Picture p = host::xray::Render(s);
  // The bracket's upright stands two pixels beyond the map's right edge, and its ticks reach back
  // to the first column outside the map. Looking at right - 2 therefore finds the ticks alone, and
  // looking at right finds the upright.
  const int right = Layout::kMemoryX + 320 + 2;
  for (const host::xray::MemoryRegion& r : s.regions) {
    SCOPED_TRACE(r.name);
    const int top = Layout::kMemoryY + r.offset / 80;
    const int bottom = top + r.rows - 1;
    // The bracket's ticks point inwards at the first and last row, not in between.
    EXPECT_NE(p.At(right - 2, top), host::xray::kBackground);
    EXPECT_NE(p.At(right - 2, bottom), host::xray::kBackground);
    EXPECT_EQ(p.At(right - 2, top + r.rows / 2), host::xray::kBackground);
    EXPECT_NE(p.At(right, top + r.rows / 2), host::xray::kBackground);
  }
}

TEST(XrayRender, TheShownPageIsMarkedFromItsStartAddressDownToTheSplit) {
  struct Case {
    int start;
    int line_compare;
  };
  for (const Case& c :
       {Case{gfx::kPage0Start, 399}, Case{gfx::kPage1Start, 399}, Case{gfx::kPage1Start, 199}}) {
    SCOPED_TRACE(c.start);
    Snapshot s = ShowState();
    s.start_address = c.start;
    s.line_compare = c.line_compare;
    // No page starts at -1, so the mark for the page being drawn does not get mixed up with the
    // one tested here.
    s.draw_offset = -1;
    const Picture p = host::xray::Render(s);
    const int top = Layout::kMemoryY + c.start / 80;
    const int split = top + (c.line_compare + 1) / 2;
    EXPECT_EQ(p.At(5, top - 1), host::xray::kBackground);
    EXPECT_EQ(p.At(5, top), host::xray::kCursor);
    EXPECT_EQ(p.At(5, split - 1), host::xray::kCursor);
    EXPECT_EQ(p.At(5, split), host::xray::kBackground);
    // The split line across the page, every other pixel.
    EXPECT_EQ(p.At(Layout::kMemoryX, split), host::xray::kSplit);
    EXPECT_EQ(p.At(Layout::kMemoryX + 1, split), s.palette[0]);
  }
}

TEST(XrayRender, SwatchesShowThePalettesColours) {
  Snapshot s = ShowState();
  // The factor's low byte is 7, which is odd, so all 256 entries differ and a swatch in the wrong
  // place shows. The mask is needed from entry 254 on, where the product passes FFFFFFh.
  for (int i = 0; i < 256; ++i) s.palette[i] = static_cast<uint32_t>(i * 0x10307) & 0xFFFFFF;
  const Picture p = host::xray::Render(s);
  for (int i : {0, 1, 15, 16, 100, 190, 255}) {
    SCOPED_TRACE(i);
    // Swatches stand sixteen to a row, so entry 190 is in column 14 of row 11. The 4 pixels move
    // the sample point in from the swatch's corner.
    const int x = Layout::kPaletteX + Layout::kSwatch * (i % 16) + 4;
    const int y = Layout::kPaletteY + Layout::kSwatch * (i / 16) + 4;
    EXPECT_EQ(p.At(x, y), s.palette[i]);
  }
}

TEST(XrayRender, TheDmaCursorStandsAtTheControllersAddressInItsHalf) {
  struct Case {
    int address;
    int x;  // from the waveform's left edge: 240 pixels a half of 1000 bytes
  };
  // The two halves are drawn side by side although they lie 8000h apart in memory. Address 500 is
  // halfway through the first, at x = 120; 8000h + 750 is three quarters through the second, at
  // 240 + 180 = 420.
  for (const Case& c : {Case{0, 0}, Case{500, 120}, Case{0x8000, 240}, Case{0x8000 + 750, 420}}) {
    SCOPED_TRACE(c.address);
    Snapshot s = ShowState();
    s.dma_address = c.address;
    s.mix_position = 999;
    const Picture p = host::xray::Render(s);
    // Above the waveform's box only the DMA cursor and the halves' divider reach.
    const int y = Layout::kWaveY - 3;
    EXPECT_EQ(p.At(Layout::kWaveX + c.x, y), host::xray::kCursor);
    // Three pixels to the left the cursor's colour must be gone, which shows that it is a narrow
    // line. At x = 0 that point would be left of the waveform, so it is not looked at.
    if (c.x != 0) {
      EXPECT_NE(p.At(Layout::kWaveX + c.x - 3, y), host::xray::kCursor);
    }
  }
}

TEST(XrayRender, TheHalfBeingRefilledIsShaded) {
  for (int half : {1, 2}) {
    SCOPED_TRACE(half);
    Snapshot s = ShowState();
    s.mixing_half = half;
    s.transfer = false;
    const Picture p = host::xray::Render(s);
    const int inside = Layout::kWaveY + Layout::kWaveHeight - 2;
    // Each half is 240 pixels wide, so 100 lies in the first and 340 in the second. Testing both
    // catches shading that covers the wrong half or the whole box.
    const int left = Layout::kWaveX + 100, right = Layout::kWaveX + 340;
    EXPECT_EQ(p.At(half == 1 ? left : right, inside), host::xray::kRefill);
    EXPECT_NE(p.At(half == 1 ? right : left, inside), host::xray::kRefill);
  }
}

TEST(XrayRender, TheRowPlayedIsHighlightedWithTheRowsAroundIt) {
  // Rows 0 and 63 are the ends of a pattern, where one neighbour does not exist.
  for (int row : {0, 5, 40, 63}) {
    SCOPED_TRACE(row);
    Snapshot s = ShowState();
    s.song.loaded = true;
    s.song.orders = {0, 1};
    s.song.row = row;
    const Picture p = host::xray::Render(s);
    const int y = host::xray::TrackerLineY(row, row);
    ASSERT_GE(y, 0);
    // The sample point is near the panel's right edge, so this also requires the highlight to run
    // almost the full width of the line.
    EXPECT_EQ(p.At(Layout::kPanelX + Layout::kWaveWidth - 10, y), host::xray::kHighlight);
    // The rows before and after, where the pattern has them, are not.
    for (int other : {row - 1, row + 1}) {
      const int oy = host::xray::TrackerLineY(other, row);
      // TrackerLineY gives a negative result for a row that has no line, such as -1 or 64, and
      // that must not be used as a y coordinate.
      if (oy >= 0) {
        EXPECT_NE(p.At(Layout::kPanelX + Layout::kWaveWidth - 10, oy), host::xray::kHighlight);
      }
    }
    // The rows shown stay centred on the row played.
    EXPECT_EQ(host::xray::TrackerLineY(row + Layout::kTrackerRows, row), -1);
  }
}

TEST(XrayRender, NotesAreNamedFromTheirPeriods) {
  struct Case {
    uint16_t period;
    const char* name;
  };
  // Halving the period raises a note by an octave, as 856, 428 and 214 show for C. Neighbours such
  // as 254 and 240 check that notes a semitone apart are told from each other, and period 0 means
  // no note.
  for (const Case& c : {Case{0, "---"}, Case{856, "C-1"}, Case{428, "C-2"}, Case{214, "C-3"},
                        Case{113, "B-3"}, Case{453, "B-1"}, Case{240, "A#2"}, Case{254, "A-2"}}) {
    EXPECT_EQ(host::xray::NoteName(c.period), c.name) << c.period;
  }
}

TEST(XrayRender, LabelsAreDrawnInTheFontAndMeasuredByIt) {
  Picture p(64, 16, 0);
  // Text returns the x just after the last character, so labels can be chained and the caller can
  // tell where the drawing ended.
  const int end = p.Text(2, 2, "A1", 0xFFFFFF);
  EXPECT_EQ(end, 2 + host::xray::TextWidth("A1"));
  int lit = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 64; ++x) lit += p.At(x, y) == 0xFFFFFF;
  // Without this check, a Text that drew nothing would pass the test of the surrounding pixels.
  EXPECT_GT(lit, 0);
  // Nothing outside the two characters' cells.
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 64; ++x) {
      const bool inside = x >= 2 && x < end && y >= 2 && y < 2 + host::xray::LineHeight();
      if (!inside) {
        EXPECT_EQ(p.At(x, y), 0u) << x << "," << y;
      }
    }
  }
}

}  // namespace
