// The X-ray view's renderer, from snapshots made here: each part lands where the layout and
// the state say.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "gfx/modex.h"
#include "host/xray/fit.h"
#include "host/xray/label_font.h"
#include "host/xray/painter.h"
#include "host/xray/render.h"
#include "host/xray/render_parts.h"

namespace {

using host::xray::Picture;
using host::xray::PlanView;
using host::xray::Snapshot;
using host::xray::ViewLayout;
using host::xray::ViewOptions;

// A snapshot of the show's layout: the memory map's regions, a grey ramp palette, a card.
Snapshot ShowState() {
  Snapshot s;
  for (int i = 0; i < 256; ++i) s.palette[i] = static_cast<uint32_t>(i) * 0x010101;
  s.regions = {{"PAGE 0", gfx::kPage0Offset, gfx::kPageRows},
               {"PAGE 1", gfx::kPage1Offset, gfx::kPageRows},
               {"BACKGROUND", gfx::kBackgroundOffset, gfx::kPageRows},
               {"PICTURE AREA", gfx::kPictureAreaOffset, 59}};
  s.graphics = true;
  // Page 1 is on show while page 0 is the one drawn into, so the two marks fall on different
  // pages.
  s.start_address = gfx::kPage1Start;
  // Line compare counts scan lines, and each memory row covers two of them: (399 + 1) / 2 puts the
  // split 200 rows below the shown page's first row.
  s.line_compare = 399;
  s.scan_doubling = 2;
  s.draw_offset = gfx::kPage0Offset;
  s.card = true;
  s.have_buffer = true;
  s.half_length = 1000;
  // The halves lie apart in the buffer, at 0 to 999 and at 0x8000 to 0x8000 + 999, so a position
  // in the second half is 0x8000 plus its place in the half.
  s.second_half = 0x8000;
  // The size reaches just past the second half's last byte. 128 is the middle of an unsigned 8-bit
  // sample, so the wave is a flat line unless a test changes it.
  s.buffer.assign(0x8000 + 1000, 128);
  s.transfer = true;
  return s;
}

TEST(XrayLayout, PanelsLieApartInsideTheViewAboveTheTimeline) {
  for (bool explain : {false, true}) {
    SCOPED_TRACE(explain);
    const ViewLayout l = PlanView({.explain = explain});
    const host::xray::Rect view{0, 0, l.width, l.height};
    for (int a = 0; a < host::xray::kPanels; ++a) {
      const host::xray::Rect& r = l.panels[a];
      EXPECT_GE(r.x, 1);
      EXPECT_GE(r.y, 1);
      EXPECT_LE(r.x + r.w, view.w - 1);
      EXPECT_LE(r.y + r.h, l.timeline.y) << a;
      EXPECT_GT(l.content_y[a], r.y);
      // Starting at a + 1 compares each pair once and never a panel with itself, which would
      // always overlap.
      for (int b = a + 1; b < host::xray::kPanels; ++b)
        EXPECT_FALSE(r.Overlaps(l.panels[b])) << a << " " << b;
    }
    EXPECT_LE(l.timeline.y + l.timeline.h, l.height - 1);
  }
  // Explain's sentences take room: every panel's content starts lower.
  const ViewLayout plain = PlanView({}), explained = PlanView({.explain = true});
  for (int p = 0; p < host::xray::kPanels; ++p)
    EXPECT_GT(explained.content_y[p], plain.content_y[p]);
  // At its own size beside the show's picture at twice 320x240, on a 1920x1080 screen.
  EXPECT_LE(plain.width + 2 * 320, 1920);
  EXPECT_LE(plain.height, 1080 - 60);
}

TEST(XrayLayout, SentencesWrapAtWordsWithinTheirWidth) {
  // At 9 characters "one two" (7) has no room for " three", "three four" would be 10, and "four
  // five" is exactly 9 and still fits, so a line may fill its width completely.
  const auto lines = host::xray::WrapText("one two three four five", 9);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "one two");
  EXPECT_EQ(lines[1], "three");
  EXPECT_EQ(lines[2], "four five");
  // A word longer than the width stays whole on a line of its own: it is neither cut nor preceded
  // by an empty line.
  EXPECT_EQ(host::xray::WrapText("incomprehensibilities", 5).size(), 1u);
}

TEST(XrayRender, VideoMemoryBytesArePixelsInTheirPlaneAndRowInThePalettesColour) {
  struct Case {
    int plane;
    int offset;
    uint8_t colour;
  };
  // The offsets differ, so no two cases share a group of four pixels. They include both ends of
  // memory: offset 79 in plane 3 is the last pixel of row 0 (x = 319), and 65535 is row 819,
  // column 15, so its plane 3 pixel is at x = 63.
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
  // The snapshot keeps the four planes interleaved, four bytes to an address. Offset 65535 in
  // plane 3 gives index 262143, the last byte of 256 KB.
  for (const Case& c : cases) s.video[4 * c.offset + c.plane] = c.colour;
  // -1 asks for all four planes together, 0 to 3 for one plane alone.
  for (int shown = -1; shown < 4; ++shown) {
    SCOPED_TRACE(shown);
    const ViewOptions o{.plane = shown};
    const Picture p = host::xray::Render(s, o);
    const host::xray::Point m = host::xray::MemoryOrigin(PlanView(o));
    for (const Case& c : cases) {
      SCOPED_TRACE(c.offset);
      // A row is 80 addresses of four pixels each, hence the remainder for the column and the
      // quotient for the row.
      const int x = m.x + 4 * (c.offset % 80), y = m.y + c.offset / 80;
      for (int k = 0; k < 4; ++k) {
        // All four: each plane's byte its own pixel; one plane: its byte across all four.
        const bool lit = shown < 0 ? k == c.plane : shown == c.plane;
        // An unlit pixel must show entry 0, since the other planes' bytes at this address were
        // left at zero. With plane 2 chosen, the byte 200 in plane 3 must not appear in any of its
        // four pixels.
        EXPECT_EQ(p.At(x + k, y), lit ? s.palette[c.colour] : s.palette[0]) << k;
      }
    }
  }
}

TEST(XrayRender, RegionsAreBracketedAtTheRowsTheMemoryMapGivesThem) {
  const Snapshot s = ShowState();
  const Picture p = host::xray::Render(s);
  const host::xray::Point m = host::xray::MemoryOrigin(PlanView({}));
  // The bracket's upright stands two pixels beyond the 320 pixels of a memory row, and its ticks
  // reach back to right - 2.
  const int right = m.x + 320 + 2;
  for (const host::xray::MemoryRegion& r : s.regions) {
    SCOPED_TRACE(r.name);
    const int top = m.y + r.offset / 80;
    const int bottom = top + r.rows - 1;
    // The bracket's ticks point inwards at the first and last row, not in between.
    EXPECT_NE(p.At(right - 2, top), host::xray::kBackground);
    EXPECT_NE(p.At(right - 2, bottom), host::xray::kBackground);
    // The middle row is read in both columns: empty where the ticks would be, drawn where the
    // upright runs. Together they tell a bracket from a filled block.
    EXPECT_EQ(p.At(right - 2, top + r.rows / 2), host::xray::kBackground);
    EXPECT_NE(p.At(right, top + r.rows / 2), host::xray::kBackground);
  }
}

TEST(XrayRender, TheShownPageIsMarkedFromItsStartAddressDownToTheSplit) {
  struct Case {
    int start;
    int line_compare;
  };
  const ViewLayout l = PlanView({});
  const host::xray::Point m = host::xray::MemoryOrigin(l);
  // The mark for the shown page runs down a column one pixel inside the memory panel's left edge,
  // clear of the memory's own pixels.
  const int bar = l.panels[host::xray::kMemoryPanel].x + 1;
  for (const Case& c :
       {Case{gfx::kPage0Start, 399}, Case{gfx::kPage1Start, 399}, Case{gfx::kPage1Start, 199}}) {
    SCOPED_TRACE(c.start);
    Snapshot s = ShowState();
    s.start_address = c.start;
    s.line_compare = c.line_compare;
    // This replaces the helper's page 0 with a value that is no address, so the only page marked
    // in the bar's column is the shown one.
    s.draw_offset = -1;
    const Picture p = host::xray::Render(s);
    const int top = m.y + c.start / 80;
    // The 2 is the helper's scan doubling and has to change with it. Line compare 399 puts the
    // split 200 rows below the top, 199 puts it 100 rows below.
    const int split = top + (c.line_compare + 1) / 2;
    EXPECT_EQ(p.At(bar, top - 1), host::xray::kBackground);
    EXPECT_EQ(p.At(bar, top), host::xray::kCursor);
    EXPECT_EQ(p.At(bar, split - 1), host::xray::kCursor);
    // The bar includes its top row and excludes the split row, so both ends are checked from
    // either side and a bar one row too long or too short fails.
    EXPECT_EQ(p.At(bar, split), host::xray::kBackground);
    // The split line across the page, every other pixel.
    EXPECT_EQ(p.At(m.x, split), host::xray::kSplit);
    // The pixel between two dots of the split line still shows the memory beneath, which is zero
    // here and so has the colour of entry 0.
    EXPECT_EQ(p.At(m.x + 1, split), s.palette[0]);
  }
}

TEST(XrayRender, SwatchesShowThePalettesColoursAndEachRangeItsOwnColour) {
  Snapshot s = ShowState();
  // The odd multiplier gives every index a colour of its own, so a swatch drawn from the wrong
  // entry is noticed. The mask matters for 254 and 255, whose products pass 24 bits: 255 * 0x10307
  // is 0x10203F9 and becomes 0x0203F9.
  for (int i = 0; i < 256; ++i) s.palette[i] = static_cast<uint32_t>(i * 0x10307) & 0xFFFFFF;
  // Two ranges whose last entries look alike still get legend swatches apart.
  s.palette_labels = {{0x10, 0x1F, "blue", true}, {0x20, 0x2F, "bands", false}};
  s.palette[0x1F] = s.palette[0x2F] = 0x0000C0;
  const ViewLayout l = PlanView({});
  const Picture p = host::xray::Render(s);
  for (int i : {0, 1, 15, 16, 100, 190, 255}) {
    SCOPED_TRACE(i);
    const host::xray::Point at = host::xray::SwatchOrigin(l, i);
    EXPECT_EQ(p.At(at.x + 4, at.y + 4), s.palette[i]);
  }
  // Each range underlined in its legend's colour, the legends' colours apart.
  const int legend_x = l.panels[host::xray::kPalettePanel].x + 3;
  // Entry 255 lies in the last row of swatches, so the legend's place is measured down from there.
  const int legend_y = host::xray::SwatchOrigin(l, 255).y + host::xray::kSwatch + 4 + 5;
  std::set<uint32_t> colours;
  for (int n = 0; n < 2; ++n) {
    const uint32_t legend = p.At(legend_x, legend_y + n * host::xray::LineHeight());
    colours.insert(legend);
    // 0x15 and 0x25 lie inside the first and second range, away from the last entries that were
    // made alike.
    const host::xray::Point under = host::xray::SwatchOrigin(l, n == 0 ? 0x15 : 0x25);
    EXPECT_EQ(p.At(under.x + 4, under.y + host::xray::kSwatch - 2), legend);
  }
  // A set keeps equal colours once, so a size of 2 means the legends differ although both ranges
  // end in 0x0000C0.
  EXPECT_EQ(colours.size(), 2u);
}

TEST(XrayRender, TheDmaCursorStandsAtTheControllersAddressInItsHalf) {
  struct Case {
    int address;
    int x;  // from the waveform's left edge: 240 pixels a half of 1000 bytes
  };
  const host::xray::Point w = host::xray::WaveOrigin(PlanView({}));
  // The unused bytes between the halves take no width: 500 is 500 * 240 / 1000 = 120, 0x8000
  // starts the second half at 240, and 0x8000 + 750 is 240 + 180 = 420.
  for (const Case& c : {Case{0, 0}, Case{500, 120}, Case{0x8000, 240}, Case{0x8000 + 750, 420}}) {
    SCOPED_TRACE(c.address);
    Snapshot s = ShowState();
    s.dma_address = c.address;
    s.mix_position = 999;
    const Picture p = host::xray::Render(s);
    // Above the waveform's box only the DMA cursor and the halves' divider reach.
    const int y = w.y - 3;
    EXPECT_EQ(p.At(w.x + c.x, y), host::xray::kCursor);
    // At x = 0 the pixel three to the left would be outside the waveform, so only the later cases
    // check that the cursor is narrow.
    if (c.x != 0) {
      EXPECT_NE(p.At(w.x + c.x - 3, y), host::xray::kCursor);
    }
  }
}

TEST(XrayRender, TheHalfBeingRefilledIsShadedAndItsWordsStayOutOfTheWave) {
  const host::xray::Point w = host::xray::WaveOrigin(PlanView({}));
  for (int half : {1, 2}) {
    SCOPED_TRACE(half);
    Snapshot s = ShowState();
    s.mixing_half = half;
    // 100 bytes into a half is 24 pixels from its left edge, so the mix cursor stands at 24 or
    // 264, clear of the columns 100 and 340 read below.
    s.mix_position = half == 1 ? 100 : 0x8000 + 100;
    // The colours accepted inside the box do not name kCursor, so the helper's running transfer is
    // switched off for this test.
    s.transfer = false;
    const Picture p = host::xray::Render(s);
    // A row close to the box's bottom is away from the flat wave in the middle, so it shows either
    // the shading or the background.
    const int inside = w.y + host::xray::kWaveHeight - 2;
    const int left = w.x + 100, right = w.x + 340;
    EXPECT_EQ(p.At(half == 1 ? left : right, inside), host::xray::kRefill);
    EXPECT_NE(p.At(half == 1 ? right : left, inside), host::xray::kRefill);
    // Inside the box: only the shading, the wave and the cursors' lines, no letters.
    for (int y = w.y; y < w.y + host::xray::kWaveHeight; ++y) {
      for (int x = w.x; x < w.x + host::xray::kWaveWidth; ++x) {
        const uint32_t c = p.At(x, y);
        // ASSERT leaves the test at the first wrong pixel. EXPECT would report each one, which for
        // a stray word means a long list of failures.
        ASSERT_TRUE(c == host::xray::kRefill || c == host::xray::kBackground ||
                    c == host::xray::kWave || c == host::xray::kMixCursor || c == host::xray::kText)
            << x << "," << y << " " << std::hex << c;
      }
    }
  }
}

TEST(XrayRender, TheRowPlayedIsHighlightedWithTheRowsAroundIt) {
  const ViewLayout l = PlanView({});
  const int x = l.panels[host::xray::kModulePanel].x + host::xray::kWaveWidth - 10;
  // 0 and 63 are the ends of a 64-row pattern, where one neighbour is missing; 5 and 40 have both.
  for (int row : {0, 5, 40, 63}) {
    SCOPED_TRACE(row);
    Snapshot s = ShowState();
    s.song.loaded = true;
    s.song.orders = {0, 1};
    s.song.row = row;
    const Picture p = host::xray::Render(s);
    // The second argument is the row looked for and the third the row played. The result is
    // negative for a row that is not on show.
    const int y = host::xray::TrackerLineY(l, row, row);
    ASSERT_GE(y, 0);
    EXPECT_EQ(p.At(x, y), host::xray::kHighlight);
    // The rows before and after, where the pattern has them, are not.
    for (int other : {row - 1, row + 1}) {
      const int oy = host::xray::TrackerLineY(l, other, row);
      // For row 0 the neighbour -1 does not exist, and for row 63 the neighbour 64 does not, so
      // there is no line to read.
      if (oy >= 0) {
        EXPECT_NE(p.At(x, oy), host::xray::kHighlight);
      }
    }
    // The rows shown stay centred on the row played.
    EXPECT_EQ(host::xray::TrackerLineY(l, row + host::xray::kTrackerRows, row), -1);
  }
}

TEST(XrayRender, EachChannelsScopeTracesItsSamplesBesideItsPeakMeter) {
  Snapshot s = ShowState();
  s.channels[1].playing = true;
  // The first 80 samples are at full scale and the rest at minus half, so the two columns read
  // below, 40 and 120, fall one in each part.
  for (int i = 0; i < host::xray::kScopeSamples; ++i) {
    s.scopes[1][i] =
        static_cast<int8_t>(i < 80 ? host::xray::kFullPeak : -host::xray::kFullPeak / 2);
  }
  const Picture p = host::xray::Render(s);
  const ViewLayout l = PlanView({});
  for (int c : {0, 1}) {
    SCOPED_TRACE(c);
    const host::xray::Point o = host::xray::ScopeOrigin(l, c);
    // Full scale reaches one pixel short of half the height, above or below the middle. Minus half
    // therefore lands half that distance below it, rounded down.
    const int mid = o.y + host::xray::kScopeHeight / 2;
    const int top = mid - (host::xray::kScopeHeight / 2 - 1);
    const int low = mid + (host::xray::kScopeHeight / 2 - 1) / 2;
    // Channel 1 at full scale for its first half, at minus half after; channel 0 silent.
    EXPECT_EQ(p.At(o.x + 40, top) == host::xray::kWave, c == 1);
    EXPECT_EQ(p.At(o.x + 120, low) == host::xray::kWave, c == 1);
    // Comparing two truths with NE asks that exactly one holds: the silent channel shows the dim
    // line in the middle, and the playing one must not.
    EXPECT_NE(p.At(o.x + 40, mid) == host::xray::kDim, c == 1);
    // The meter full for the channel at full scale, dark for the silent one.
    const int meter_x = o.x + host::xray::kScopeSamples + 4;
    // The meter is read near its top and at its last row, so a meter that is only partly full
    // fails for channel 1.
    EXPECT_EQ(p.At(meter_x + 2, o.y + 2) != host::xray::kBackground, c == 1);
    EXPECT_EQ(p.At(meter_x + 2, o.y + host::xray::kScopeHeight - 1) != host::xray::kBackground,
              c == 1);
  }
}

TEST(XrayRender, TheRasterBarColoursEachScanLineByItsGroup) {
  Snapshot s = ShowState();
  s.lines_per_frame = 527;
  s.raster.assign(527, 2);                                      // waiting
  for (int line = 0; line < 40; ++line) s.raster[line] = 6;     // drawing the balls
  for (int line = 490; line < 527; ++line) s.raster[line] = 1;  // ball maths
  const Picture p = host::xray::Render(s);
  const host::xray::Point r = host::xray::RasterOrigin(PlanView({}));
  const int x = r.x + host::xray::kRasterWidth / 2;
  EXPECT_EQ(p.At(x, r.y + 0), host::xray::kGroupColours[6]);
  // One pixel row stands for kRasterLines scan lines, so a line's row is its number divided by
  // that.
  EXPECT_EQ(p.At(x, r.y + 36 / host::xray::kRasterLines), host::xray::kGroupColours[6]);
  // Group 2 is expected in the waiting colour, not looked up in kGroupColours like the other two.
  EXPECT_EQ(p.At(x, r.y + 200 / host::xray::kRasterLines), host::xray::kWaitColour);
  EXPECT_EQ(p.At(x, r.y + 500 / host::xray::kRasterLines), host::xray::kGroupColours[1]);
}

// The register panel draws the registers' lines in turn, and the plane control marks the
// view chosen, for each of the five.
TEST(XrayRender, ThePanelsShowTheRegistersAndThePlaneChosen) {
  Snapshot s = ShowState();
  s.registers.start_address = 0x5780;
  s.registers.map_mask = 0x0F;
  for (int plane = -1; plane < 4; ++plane) {
    SCOPED_TRACE(plane);
    const ViewOptions o{.plane = plane};
    const ViewLayout l = PlanView(o);
    const Picture p = host::xray::Render(s, o);
    std::vector<std::string> drawn;
    // The picture remembers each text with its position. Taking only those inside the panel and
    // from its content's top downwards leaves out what is written above, such as a heading.
    for (const host::xray::TextBox& t : p.texts()) {
      if (l.panels[host::xray::kRegistersPanel].Contains(t.x, t.y) &&
          t.y >= l.content_y[host::xray::kRegistersPanel])
        drawn.push_back(t.text);
    }
    std::vector<std::string> lines;
    for (const host::xray::RegisterLine& line : host::xray::RegisterLines(s))
      lines.push_back(line.text);
    // Comparing whole vectors checks the order and the number of lines too, so a line dropped at
    // the panel's end fails.
    EXPECT_EQ(drawn, lines);
    for (int c = 0; c < 5; ++c) {
      const host::xray::Rect& r = l.plane_controls[c];
      // The first control stands for all planes, so the controls run one ahead of the planes:
      // plane 2 lights control 3, and -1 lights control 0. The other four must stay unlit.
      EXPECT_EQ(p.At(r.x + r.w - 2, r.y + 1) == host::xray::kHighlight, c == plane + 1) << c;
    }
  }
}

TEST(XrayRender, NumbersInHexCarryTheirMarker) {
  EXPECT_EQ(host::xray::Hex(0xA155, 4), "A155h");
  // Without a digit count the number is padded to two digits.
  EXPECT_EQ(host::xray::Hex(7), "07h");
  EXPECT_EQ(host::xray::Hex(0x220, 3), "220h");
}

TEST(XrayRender, NotesAreNamedFromTheirPeriods) {
  struct Case {
    uint16_t period;
    const char* name;
  };
  // Halving a period raises the note an octave, as 856, 428 and 214 show for C-1 to C-3. Period 0
  // is no note and gives dashes.
  for (const Case& c : {Case{0, "---"}, Case{856, "C-1"}, Case{428, "C-2"}, Case{214, "C-3"},
                        Case{113, "B-3"}, Case{453, "B-1"}, Case{240, "A#2"}, Case{254, "A-2"}}) {
    EXPECT_EQ(host::xray::NoteName(c.period), c.name) << c.period;
  }
}

TEST(XrayRender, LabelsAreDrawnInTheFontAndMeasuredByIt) {
  Picture p(64, 16, 0);
  // Text returns the x just after the last character, so a further label can go on from there.
  const int end = p.Text(2, 2, "A1", 0xFFFFFF);
  EXPECT_EQ(end, 2 + host::xray::TextWidth("A1"));
  int lit = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 64; ++x) lit += p.At(x, y) == 0xFFFFFF;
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

TEST(XrayFit, WholeStepsWhereTheyFitElseTheShapeKeptSmaller) {
  struct Case {
    int room_w, room_h;
    int width, height, scale;
  };
  // Twice the view, 2552x1788, fits the second room and three times does not. In the third the
  // height decides: 1276 * 731 / 894 is 1043, cut down to whole pixels. In the fourth the width
  // decides, at exactly half. Scale 0 stands for a view made smaller.
  for (const Case& c : {Case{1276, 894, 1276, 894, 1}, Case{2600, 1800, 2552, 1788, 2},
                        Case{1046, 731, 1043, 731, 0}, Case{638, 2000, 638, 447, 0}}) {
    SCOPED_TRACE(c.room_w);
    const host::xray::Fit f = host::xray::FitView(1276, 894, c.room_w, c.room_h);
    EXPECT_EQ(f.width, c.width);
    EXPECT_EQ(f.height, c.height);
    EXPECT_EQ(f.scale, c.scale);
    EXPECT_LE(f.width, c.room_w);
    EXPECT_LE(f.height, c.room_h);
  }
}

TEST(XrayFit, EnlargedPixelsRepeatAndReducedOnesAverageWhatTheyCover) {
  Picture p(4, 2, 0);
  // A checker of black and white columns over a red and a blue row.
  for (int x = 0; x < 4; ++x) {
    p.Set(x, 0, x % 2 ? 0xFF0000 : 0xFFFFFF);
    p.Set(x, 1, x % 2 ? 0x0000FF : 0x000000);
  }
  std::vector<uint32_t> big(8 * 4);
  host::xray::DrawFitted(p, host::xray::FitView(4, 2, 8, 4), big.data(), 8);
  EXPECT_EQ(big[0], 0xFFFFFFu);
  // Each source pixel becomes a 2x2 block: this is the lower right corner of the first block,
  // index 2 starts the second, and the last index belongs to the blue pixel at the lower right.
  EXPECT_EQ(big[1 * 8 + 1], 0xFFFFFFu);
  EXPECT_EQ(big[2], 0xFF0000u);
  EXPECT_EQ(big[3 * 8 + 7], 0x0000FFu);
  std::vector<uint32_t> small(2);
  const host::xray::Fit half = host::xray::FitView(4, 2, 2, 1);
  ASSERT_EQ(half.width, 2);
  host::xray::DrawFitted(p, half, small.data(), 2);
  // Each output pixel: white, red, black and blue in equal parts.
  const uint32_t mix = (0xFF + 0xFF + 0) / 4 << 16 | (0xFF / 4) << 8 | (0xFF + 0xFF) / 4;
  for (uint32_t c : small) {
    // The exact averages are 127.5 for red and blue and 63.75 for green, while the sum above cuts
    // them to 127 and 63. The margin of 1 accepts either way of rounding.
    EXPECT_NEAR(static_cast<int>(c >> 16), static_cast<int>(mix >> 16), 1);
    EXPECT_NEAR(static_cast<int>(c >> 8 & 0xFF), static_cast<int>(mix >> 8 & 0xFF), 1);
    EXPECT_NEAR(static_cast<int>(c & 0xFF), static_cast<int>(mix & 0xFF), 1);
  }
}

// The painter's thread gives the picture drawn here (the outline on the fitted view's edge),
// and takes no second snapshot while it draws the first.
TEST(XrayPainter, PaintsOnItsThreadWhatIsPaintedHere) {
  Snapshot s = ShowState();
  // Entry 0 is made other than black so that zero memory bytes cannot be confused with the
  // unpainted black around the view.
  s.palette[0] = 0x203040;
  const ViewOptions o{.plane = 2, .explain = true};
  const ViewLayout l = PlanView(o);
  // With three quarters of the width and the full height, the width decides the fit, which leaves
  // empty rows below the view.
  const host::xray::Fit room{l.width * 3 / 4, l.height, 0};
  const std::vector<uint32_t> here = host::xray::PaintFitted(s, o, room);
  const host::xray::Fit fit = host::xray::FitView(l.width, l.height, room.width, room.height);
  EXPECT_EQ(here[0], host::xray::kViewEdge);
  // The buffer's rows are as long as the room, not the fitted view, so an index steps by
  // room.width. The cast widens the row before the multiplication.
  EXPECT_EQ(here[static_cast<size_t>(fit.height - 1) * room.width + fit.width - 1],
            host::xray::kViewEdge);
  EXPECT_EQ(here[static_cast<size_t>(fit.height + 1) * room.width], 0u) << "black below the view";
  host::xray::Painter painter;
  std::vector<uint32_t> got;
  host::xray::Fit got_room;
  EXPECT_FALSE(painter.Take(&got, &got_room)) << "nothing painted yet";
  ASSERT_TRUE(painter.Paint(s, o, room));
  EXPECT_FALSE(painter.Paint(s, o, room)) << "a second snapshot while the first is drawn";
  // Waiting here makes the result independent of how fast the thread runs: the Take that follows
  // must find a finished picture.
  painter.Wait();
  ASSERT_TRUE(painter.Take(&got, &got_room));
  // Take gives back the room that was asked for, whose width is also the row length needed to read
  // the pixels.
  EXPECT_EQ(got_room.width, room.width);
  EXPECT_EQ(got, here);
  EXPECT_FALSE(painter.Take(&got, &got_room)) << "taken once";
  // After the picture has been taken the painter must accept a snapshot again, where it refused
  // one before.
  EXPECT_TRUE(painter.Paint(s, o, room)) << "free again";
}

}  // namespace
