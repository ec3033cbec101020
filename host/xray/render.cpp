/*
 * Paints a snapshot into one picture of fixed size. Render makes the background and hands the same
 * picture to each part in turn; the parts share only that picture, the snapshot and the colours
 * and Format of render_parts.h. Memory, palette and timing are drawn here, sound, mixer and module
 * in render_sound.cpp. Places come from Layout, and within a part a later shape covers an earlier
 * one, so the order of calls matters there.
 */
#include "host/xray/render.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "host/xray/label_font.h"
#include "host/xray/render_parts.h"

namespace host::xray {

namespace {

constexpr int kBytesPerRow = 80;
constexpr std::array<uint32_t, 4> kRegionColours = {0x60C060, 0x60A0FF, 0xE0A040, 0xE060A0};

}  // namespace

// Text longer than 255 characters is cut, since vsnprintf stops at the buffer's size and still
// ends it with a zero.
std::string Format(const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

void DrawMemory(Picture& p, const Snapshot& s) {
  const int x0 = Layout::kMemoryX, y0 = Layout::kMemoryY;
  p.Text(x0, 6, "VIDEO MEMORY: 4 PLANES x 64 KB, 80 BYTES A ROW", kHeading);
  // Scan order is already the picture's: 320 pixels a row, row after row.
  constexpr int kRowPixels = 4 * kBytesPerRow;
  // A full 262144 bytes give 262144 / 320 + 1 = 820 rows, the last one with only 64 pixels. The
  // picture's height caps the number because the rows are written straight into the pixels, past
  // Set's clipping.
  const int memory_rows =
      std::min(static_cast<int>(s.video.size()) / kRowPixels + 1, p.height() - y0);
  for (int row = 0; row < memory_rows; ++row) {
    const size_t first = static_cast<size_t>(row) * kRowPixels;
    // Zero when the row starts at the end of the data, as the last one does when the size is a
    // multiple of 320.
    const size_t count =
        std::min<size_t>(kRowPixels, s.video.size() - std::min(first, s.video.size()));
    uint32_t* out = p.data() + static_cast<size_t>(y0 + row) * p.width() + x0;
    for (size_t i = 0; i < count; ++i) out[i] = s.palette[s.video[first + i]];
  }
  // Each region bracketed in the gutters on both sides, named on the right.
  const int right = x0 + 4 * kBytesPerRow + 2;
  // Far enough up that the first label is not pushed down.
  int label_y = -100;
  for (size_t r = 0; r < s.regions.size(); ++r) {
    const MemoryRegion& region = s.regions[r];
    const uint32_t c = kRegionColours[r % kRegionColours.size()];
    const int top = y0 + region.offset / kBytesPerRow;
    const int rows = std::max(region.rows, 1);
    const int inset = region.offset == 0 && r > 0 ? 3 : 0;  // a part inside the first page
    p.VerticalLine(x0 - 2 - inset, top, rows, c);
    p.HorizontalLine(x0 - 4 - inset, top, 3, c);
    p.HorizontalLine(x0 - 4 - inset, top + rows - 1, 3, c);
    p.VerticalLine(right + inset, top, rows, c);
    p.HorizontalLine(right + inset - 2, top, 3, c);
    p.HorizontalLine(right + inset - 2, top + rows - 1, 3, c);
    // A label takes two lines and label_y is the top of its second, so the next label starts at
    // least one line below that, even when its region begins higher up.
    const int y = std::max(top + 2, label_y + LineHeight());
    p.Text(right + 8, y, region.name, c);
    p.Text(right + 8, y + LineHeight(),
           Format("%d-%d", region.offset, region.offset + region.rows * kBytesPerRow - 1), kDim);
    label_y = y + LineHeight();
  }
  // Outside graphics modes the picture shows the bytes and the regions but no page markers.
  if (!s.graphics) return;
  // The shown page: from the start address down to the split, then the band from offset 0.
  const int start_row = s.start_address / kBytesPerRow;
  // From scan lines to pixel rows: a line_compare of 399 with a doubling of 2 gives 400 / 2 = 200
  // rows. The max keeps a doubling of 0 from dividing.
  const int split_rows = (s.line_compare + 1) / std::max(s.scan_doubling, 1);
  // Ends the bar with the 64 KB window when the page would run past it.
  const int shown_rows = std::min(split_rows, Layout::kMemoryRows - start_row);
  p.Fill(4, y0 + start_row, 4, shown_rows, kCursor);
  p.Text(10, y0 + start_row, "SHOWN", kCursor);
  p.Text(10, y0 + start_row + LineHeight(), Format("%d", s.start_address), kCursor);
  // The split: below this line the CRT controller starts again at offset 0.
  for (int x = 0; x < 4 * kBytesPerRow; x += 2) p.Set(x0 + x, y0 + start_row + split_rows, kSplit);
  p.Text(10, y0 + start_row + split_rows - LineHeight() / 2, "SPLIT", kSplit);
  if (s.draw_offset >= 0) {
    const int draw_row = s.draw_offset / kBytesPerRow;
    p.Fill(4, y0 + draw_row + 40, 4, 200, kMixCursor);
    p.Text(10, y0 + draw_row + 60, "DRAWN", kMixCursor);
  }
}

void DrawPalette(Picture& p, const Snapshot& s) {
  const int x0 = Layout::kPaletteX, y0 = Layout::kPaletteY;
  p.Text(x0, 6, "PALETTE", kHeading);
  for (int i = 0; i < 256; ++i) {
    p.Fill(x0 + Layout::kSwatch * (i % 16), y0 + Layout::kSwatch * (i / 16), Layout::kSwatch - 1,
           Layout::kSwatch - 2, s.palette[i]);
  }
  // Each named range: a line under its swatches and its name beside the grid.
  int y = y0;
  for (const PaletteLabel& label : s.palette_labels) {
    // The range's last colour, with each channel raised to at least 0x40 so that black still shows
    // on the dark background.
    const uint32_t c = s.palette[std::clamp(label.last, 0, 255)] | 0x404040;
    for (int i = std::max(label.first, 0); i <= std::min(label.last, 255); ++i) {
      // Row 10 of the 12-pixel cell, just below the swatch, which fills rows 0 to 9.
      p.HorizontalLine(x0 + Layout::kSwatch * (i % 16),
                       y0 + Layout::kSwatch * (i / 16) + Layout::kSwatch - 2, Layout::kSwatch - 1,
                       label.rotates ? kCursor : kText);
    }
    const int tx = x0 + 16 * Layout::kSwatch + 10;
    p.Fill(tx, y + 2, 5, 5, c);
    p.Text(tx + 8, y, Format("%d-%d %s", label.first, label.last, label.name.c_str()), kText);
    p.Text(tx + 8 + 15 * TextAdvance(), y, label.rotates ? "ROTATES" : "FADES",
           label.rotates ? kCursor : kDim);
    y += LineHeight() + 1;
  }
}

void DrawTiming(Picture& p, const Snapshot& s) {
  const int x0 = Layout::kPanelX, y0 = Layout::kTimingY;
  p.Text(x0, y0 - 12, "TIMING: EACH RETRACE PERIOD'S PROCESSOR TIME BY ROUTINE GROUP", kHeading);
  const int gw = Layout::kGraphWidth, gh = Layout::kGraphHeight;
  p.Outline(x0 - 1, y0 - 1, gw + 2, gh + 2, kDim);
  // Indexed by group number like the times in spent; a colour of 0 leaves the group out of both
  // the bars and the legend.
  static constexpr std::array<uint32_t, pc::Processor::kGroups> kGroupColours = {
      0x909090, 0x40C0FF, 0, 0xFF60FF, 0xE0A040, 0x60E060, 0x4060FF, 0xFF6040};
  const int bar = gw / Layout::kGraphFrames;
  // Only the latest 120 periods fit, each 240 / 120 = 2 pixels wide.
  const int first = std::max(0, static_cast<int>(s.history.size()) - Layout::kGraphFrames);
  for (int i = first; i < static_cast<int>(s.history.size()); ++i) {
    const FrameTime& f = s.history[i];
    // A period of 0 would divide by zero below; its slot stays empty.
    if (f.period <= 0) continue;
    const int x = x0 + (i - first) * bar;
    int y = y0 + gh;
    for (int g = 0; g < pc::Processor::kGroups; ++g) {
      if (kGroupColours[g] == 0) continue;  // waiting is the empty part
      // The group's share of the period in pixels: a quarter of it gives 80 / 4 = 20. The next
      // group is stacked on top of this one.
      const int h = static_cast<int>(std::min<int64_t>(gh, f.spent[g] * gh / f.period));
      p.Fill(x, y - h, bar, h, kGroupColours[g]);
      y -= h;
    }
  }
  const int lx = x0 + gw + 10;
  int ly = y0;
  for (size_t g = 0; g < s.group_names.size() && g < kGroupColours.size(); ++g) {
    if (kGroupColours[g] == 0) continue;
    p.Fill(lx, ly + 2, 5, 5, kGroupColours[g]);
    p.Text(lx + 8, ly, s.group_names[g], kText);
    ly += LineHeight() + 1;
  }
  const int ty = y0 + gh + 6;
  p.Text(x0, ty,
         Format("MACHINE %s   RETRACE PERIOD %.2f MS", s.machine.c_str(),
                pc::ToSeconds(s.frame_period) * 1e3),
         kText);
  p.Text(x0 + 47 * TextAdvance(), ty, "EMPTY: WAITING FOR THE RETRACE", kDim);
  p.Text(x0, ty + LineHeight(),
         Format("FRAME %u   TICKS %u   MIXCHUNK %d   %.1f FRAMES/S   TIME %.2f S", s.frames,
                s.ticks, s.mix_chunk, s.frames_per_second, pc::ToSeconds(s.now)),
         kText);
}

Picture Render(const Snapshot& s) {
  Picture p(Layout::kWidth, Layout::kHeight, kBackground);
  DrawMemory(p, s);
  DrawPalette(p, s);
  DrawSound(p, s);
  DrawMixer(p, s);
  DrawModule(p, s);
  DrawTiming(p, s);
  return p;
}

}  // namespace host::xray
