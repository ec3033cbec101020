/*
 * Composes the whole view from one snapshot. Render plans the layout from the options, makes a
 * picture of that size and hands both to each panel's drawing function, which places its content
 * by the layout's rectangles and content_y. Later drawing covers earlier, so backgrounds and
 * highlights come before the text on them. The origin functions give the places that the drawing
 * here uses, so a change to them moves the picture and its labels together.
 */
#include "host/xray/render.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "host/xray/label_font.h"
#include "host/xray/render_parts.h"

namespace host::xray {

namespace {

constexpr int kBytesPerRow = 80;
constexpr int kMemoryGutter = 44;  // the shown and drawn pages' marks, left of the memory
constexpr std::array<uint32_t, 4> kRegionColours = {0x60C060, 0x60A0FF, 0xE0A040, 0xE060A0};
// The named palette ranges, each its own colour in the grid and the legend.
constexpr std::array<uint32_t, 8> kRangeColours = {0xF0F0F0, 0x909090, 0xFF5050, 0xFFE040,
                                                   0x5080FF, 0x50E050, 0x40E0E0, 0xC080FF};

void DrawHeadings(Picture& p, const ViewLayout& l, const ViewOptions& o) {
  for (int i = 0; i < kPanels; ++i) {
    const Panel panel = static_cast<Panel>(i);
    const Rect& r = l.panels[i];
    p.Text(r.x, r.y, PanelHeading(panel), kHeading);
    p.HorizontalLine(r.x, r.y + LineHeight(), r.w, kPanelEdge);
    if (!o.explain) continue;
    int y = r.y + LineHeight() + 2;
    // The panel's width in pixels becomes a number of characters, as each takes TextAdvance()
    // pixels.
    for (const std::string& line : WrapText(PanelExplanation(panel), r.w / TextAdvance())) {
      p.Text(r.x, y, line, kExplain);
      y += LineHeight();
    }
  }
}

// A control drawn as a box around its word: filled when on.
void DrawControl(Picture& p, const Rect& r, std::string_view label, bool on) {
  if (on) p.Fill(r.x, r.y, r.w, r.h, kHighlight);
  p.Outline(r.x, r.y, r.w, r.h, on ? kCursor : kDim);
  p.Text(r.x + 3, r.y + 1, label, on ? kCursor : kText);
}

}  // namespace

// The buffer holds 255 characters and the terminating zero; vsnprintf cuts longer text there.
std::string Format(const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

// The star takes the least number of digits from the argument: 5 with two digits gives 05h. A
// larger value is written in full, not cut.
std::string Hex(unsigned value, int digits) {
  return Format("%0*Xh", digits, value);
}

Point MemoryOrigin(const ViewLayout& l) {
  return {l.panels[kMemoryPanel].x + kMemoryGutter, l.content_y[kMemoryPanel] + LineHeight() + 3};
}

// Sixteen entries a row: entry 37 is column 5 of row 2, so it lies 60 pixels right of and 24 below
// entry 0. The four characters on the left leave room for the row labels.
Point SwatchOrigin(const ViewLayout& l, int index) {
  const int x0 = l.panels[kPalettePanel].x + 4 * TextAdvance();
  const int y0 = l.content_y[kPalettePanel] + LineHeight();
  return {x0 + kSwatch * (index % 16), y0 + kSwatch * (index / 16)};
}

void DrawMemory(Picture& p, const Snapshot& s, const ViewLayout& l, const ViewOptions& o) {
  const int x0 = l.panels[kMemoryPanel].x, y0 = l.content_y[kMemoryPanel];
  p.Text(x0, y0, "PLANES", kText);
  static constexpr const char* kNames[5] = {"ALL", "0", "1", "2", "3"};
  // Control 0 stands for plane -1, all four, and control i for plane i - 1.
  for (int i = 0; i < 5; ++i) DrawControl(p, l.plane_controls[i], kNames[i], o.plane == i - 1);
  const int note_x = l.plane_controls[4].x + l.plane_controls[4].w + 8;
  p.Text(note_x, y0,
         o.plane < 0 ? "PIXEL X OF A ROW IN PLANE X MOD 4"
                     : Format("PLANE %d ALONE: PIXELS %d, %d, %d ...", o.plane, o.plane,
                              o.plane + 4, o.plane + 8),
         kDim);

  const Point m = MemoryOrigin(l);
  // Each row shows 80 offsets of four planes, 320 bytes of s.video. For 262144 bytes that is 819
  // full rows and one partial row. The limit by the picture's height matters because the loop
  // writes through a raw pointer, without the clipping of Set and Fill.
  const int memory_rows = std::min(static_cast<int>(s.video.size()) / 320 + 1, p.height() - m.y);
  for (int row = 0; row < memory_rows; ++row) {
    uint32_t* out = p.data() + static_cast<size_t>(m.y + row) * p.width() + m.x;
    for (int byte = 0; byte < kBytesPerRow; ++byte) {
      // The four planes' bytes of one offset lie side by side in s.video, so offset 10 begins at
      // index 40.
      const size_t at = 4 * (static_cast<size_t>(row) * kBytesPerRow + byte);
      if (at >= s.video.size()) break;
      for (int plane = 0; plane < 4; ++plane) {
        // One plane alone: its byte across the four pixels it would share with the others.
        out[4 * byte + plane] = s.palette[s.video[at + (o.plane < 0 ? plane : o.plane)]];
      }
    }
  }
  // Each region bracketed on both sides and named on the right, with its offsets.
  const int right = m.x + 4 * kBytesPerRow + 2;
  // Far enough above the picture that the first region's label is not pushed down. Afterwards it
  // holds the y of the last offsets line, and the next name goes at least one line below that.
  int label_y = -100;
  for (size_t r = 0; r < s.regions.size(); ++r) {
    const MemoryRegion& region = s.regions[r];
    const uint32_t c = kRegionColours[r % kRegionColours.size()];
    const int top = m.y + region.offset / kBytesPerRow;
    const int rows = std::max(region.rows, 1);
    const int inset = region.offset == 0 && r > 0 ? 3 : 0;  // a part inside the first page
    p.VerticalLine(m.x - 2 - inset, top, rows, c);
    p.HorizontalLine(m.x - 4 - inset, top, 3, c);
    p.HorizontalLine(m.x - 4 - inset, top + rows - 1, 3, c);
    p.VerticalLine(right + inset, top, rows, c);
    p.HorizontalLine(right + inset - 2, top, 3, c);
    p.HorizontalLine(right + inset - 2, top + rows - 1, 3, c);
    const int y = std::max(top + 2, label_y + LineHeight());
    p.Text(right + 8, y, region.name, c);
    // The last offset is inclusive: 200 rows from offset 0 read 0000h-3E7Fh.
    p.Text(right + 8, y + LineHeight(),
           Hex(region.offset, 4) + "-" + Hex(region.offset + region.rows * kBytesPerRow - 1, 4),
           kDim);
    label_y = y + LineHeight();
  }
  // The marks below follow the start address and the split, which are drawn for graphics modes
  // alone.
  if (!s.graphics) return;
  // The shown page: from the start address down to the split, then the band from offset 0.
  const int start_row = s.start_address / kBytesPerRow;
  // The line compare counts scan lines, while the drawing counts memory rows. A value of 399 with
  // two scan lines a row gives 400 / 2 = 200 rows. The lower bound of 1 keeps a zero scan_doubling
  // from dividing by zero.
  const int split_rows = (s.line_compare + 1) / std::max(s.scan_doubling, 1);
  const int shown_rows = std::min(split_rows, kMemoryRows - start_row);
  p.Fill(x0, m.y + start_row, 4, shown_rows, kCursor);
  // The split: below this line the CRT controller starts again at offset 0.
  for (int x = 0; x < 4 * kBytesPerRow; x += 2)
    p.Set(m.x + x, m.y + start_row + split_rows, kSplit);
  struct Label {
    int y;
    std::string text;
    uint32_t colour;
  };
  std::vector<Label> labels = {{m.y + start_row, "SHOWN", kCursor},
                               {m.y + start_row + LineHeight(), Hex(s.start_address, 4), kCursor},
                               {m.y + start_row + split_rows - LineHeight() / 2, "SPLIT", kSplit}};
  // A negative offset means that there is no drawn page to mark.
  if (s.draw_offset >= 0) {
    // The page being drawn; beside the shown one where they are the same rows.
    const int top = m.y + s.draw_offset / kBytesPerRow + 40, rows = 200;
    const int shown_top = m.y + start_row, shown_end = shown_top + shown_rows;
    for (int y = top; y < top + rows; ++y) {
      // On shared rows only the right half of the four-pixel bar is painted, so the shown page's
      // colour stays visible on the left.
      const bool shared = y >= shown_top && y < shown_end;
      p.HorizontalLine(shared ? x0 + 2 : x0, y, shared ? 2 : 4, kMixCursor);
    }
    labels.push_back({top + 20, "DRAWN", kMixCursor});
  }
  // Each under the one above it where they would meet.
  std::stable_sort(labels.begin(), labels.end(),
                   [](const Label& a, const Label& b) { return a.y < b.y; });
  // One line above the picture's top, so the first label may lie at y 0 or lower. Each later one
  // keeps its own y unless that is less than a line below the label before it.
  int below = -LineHeight();
  for (const Label& label : labels) {
    below = std::max(label.y, below + LineHeight());
    p.Text(x0 + 6, below, label.text, label.colour);
  }
}

void DrawPalette(Picture& p, const Snapshot& s, const ViewLayout& l) {
  const int x0 = l.panels[kPalettePanel].x, y0 = l.content_y[kPalettePanel];
  // Index rulers: the low digit across the top, the row's first entry down the side.
  for (int c = 0; c < 16; ++c) {
    p.Text(SwatchOrigin(l, c).x + 3, y0, Format("%X", c), kDim);
  }
  for (int r = 0; r < 16; ++r) p.Text(x0, SwatchOrigin(l, 16 * r).y + 1, Hex(16 * r), kDim);
  for (int i = 0; i < 256; ++i) {
    const Point at = SwatchOrigin(l, i);
    // The swatch fills rows 0 to 9 of its 12; row 10 is kept for the line of a named range and row
    // 11 stays empty.
    p.Fill(at.x, at.y, kSwatch - 1, kSwatch - 2, s.palette[i]);
  }
  // Each named range: a line of its colour under its swatches, and its line in the legend.
  int y = SwatchOrigin(l, 255).y + kSwatch + 4;
  for (size_t n = 0; n < s.palette_labels.size(); ++n) {
    const PaletteLabel& label = s.palette_labels[n];
    const uint32_t c = kRangeColours[n % kRangeColours.size()];
    // A range reaching outside the palette is cut to entries 0 to 255. Where ranges overlap, the
    // later one's line covers the earlier one's.
    for (int i = std::max(label.first, 0); i <= std::min(label.last, 255); ++i) {
      const Point at = SwatchOrigin(l, i);
      p.HorizontalLine(at.x, at.y + kSwatch - 2, kSwatch - 1, c);
    }
    p.Fill(x0, y + 2, 7, 7, c);
    std::string name = label.name;
    for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    p.Text(x0 + 10, y, Hex(label.first) + "-" + Hex(label.last) + " " + name, kText);
    // The two entry numbers with their dash and space take 8 characters, so 9 of the 17 are left
    // for the name before this note begins.
    p.Text(x0 + 10 + 17 * TextAdvance(), y,
           label.rotates ? "ROTATES AT EACH PALETTE STEP" : "ONLY THE FADES CHANGE IT",
           label.rotates ? kCursor : kDim);
    y += LineHeight();
  }
}

void DrawKeys(Picture& p, const Snapshot& s, const ViewLayout& l, const ViewOptions& o) {
  const int x0 = l.panels[kKeysPanel].x, y0 = l.content_y[kKeysPanel];
  const int lh = LineHeight();
  p.Text(x0, y0, "F2 CLOSES THE VIEW    P PAUSES OR GOES ON", kText);
  p.Text(x0, y0 + lh, "N ONE FRAME WHILE PAUSED    V THE PLANES", kText);
  p.Text(x0, y0 + 2 * lh, "E A SENTENCE FOR EACH PANEL", kText);
  p.Text(x0, y0 + 3 * lh, "LEFT RIGHT A FRAME  SHIFT 5 S  HOME THE START", kText);
  // Both labels are 14 characters long, so the key's letter stays in place when the state changes.
  DrawControl(p, l.explain_control, o.explain ? "EXPLAIN: ON  E" : "EXPLAIN: OFF E", o.explain);
  if (o.paused) {
    const Rect banner{x0, y0 + 5 * lh, l.panels[kKeysPanel].w, lh + 1};
    p.Fill(banner.x, banner.y - 1, banner.w, banner.h, 0x802020);
    p.Text(x0 + 3, banner.y, Format("PAUSED AT FRAME %u: N RUNS ONE FRAME", s.frames), 0xFFFFFF);
  }
}

Picture Render(const Snapshot& s, const ViewOptions& o) {
  const ViewLayout l = PlanView(o);
  Picture p(l.width, l.height, kBackground);
  p.Outline(0, 0, l.width, l.height, kViewEdge);
  DrawHeadings(p, l, o);
  DrawMemory(p, s, l, o);
  DrawPalette(p, s, l);
  DrawRegisters(p, s, l);
  DrawSound(p, s, l);
  DrawChannels(p, s, l);
  DrawModule(p, s, l);
  DrawTiming(p, s, l);
  DrawKeys(p, s, l, o);
  DrawTimeline(p, s, l);
  return p;
}

}  // namespace host::xray
