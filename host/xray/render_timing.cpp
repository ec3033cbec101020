// The frame's time against the retrace: the last retrace periods by routine group on a
// scale of one period, and the raster bar of the last one.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

#include "host/xray/label_font.h"
#include "host/xray/render.h"
#include "host/xray/render_parts.h"

namespace host::xray {

namespace {

constexpr int kGraphWidth = 2 * kGraphFrames;
constexpr int kGraphHeight = 90;
constexpr int kAxis = 30;  // the graph's scale, left of it

// Labels beside the raster bar, each as near its scan line as the others leave room for,
// none starting below the bar's end, and a leader from the line to its label.
template <typename Mark, size_t kCount>
void DrawMarks(Picture& p, Point bar, int bar_h, const Mark (&marks)[kCount]) {
  const int lh = LineHeight();
  const int tick_x = bar.x + kRasterWidth, label_x = tick_x + 8;
  std::array<int, kCount> order{}, tick{}, y{};
  for (size_t i = 0; i < kCount; ++i) {
    order[i] = static_cast<int>(i);
    tick[i] = bar.y + std::clamp(marks[i].line / kRasterLines, 0, bar_h);
  }
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return tick[a] < tick[b]; });
  // Down from the top, each under the one before; then up from the bar's end.
  int below = bar.y - lh;
  for (int i : order) below = y[i] = std::max(tick[i] - lh / 2, below + lh);
  int above = bar.y + bar_h + lh;
  for (size_t k = kCount; k-- > 0;) {
    const int i = order[k];
    above = y[i] = std::min(y[i], above - lh);
  }
  for (size_t i = 0; i < kCount; ++i) {
    const int mid = y[i] + lh / 2 - 1;
    p.HorizontalLine(tick_x, tick[i], 3, marks[i].colour);
    p.VerticalLine(tick_x + 2, std::min(tick[i], mid), std::abs(mid - tick[i]) + 1,
                   marks[i].colour);
    p.HorizontalLine(tick_x + 2, mid, label_x - tick_x - 4, marks[i].colour);
    p.Text(label_x, y[i], marks[i].text, marks[i].colour);
  }
}

}  // namespace

Point RasterOrigin(const ViewLayout& l) {
  return {l.panels[kTimingPanel].x + kAxis + kGraphWidth + 24, l.content_y[kTimingPanel] + 4};
}

void DrawTiming(Picture& p, const Snapshot& s, const ViewLayout& l) {
  const int x0 = l.panels[kTimingPanel].x, top = l.content_y[kTimingPanel] + 4;
  const int gx = x0 + kAxis, gw = kGraphWidth, gh = kGraphHeight;
  const int lh = LineHeight();
  p.Outline(gx - 1, top - 1, gw + 2, gh + 2, kDim);
  // The scale: one retrace period is the whole height.
  for (int q = 0; q <= 4; ++q) {
    const int y = top + gh - q * gh / 4;
    for (int x = gx; x < gx + gw; x += q == 4 ? 2 : 6) p.Set(x, y, q == 4 ? kText : kPanelEdge);
    if (q % 2 == 0) {
      const std::string label = Format("%d%%", q * 25);
      p.Text(gx - 3 - TextWidth(label), y - lh / 2, label, q == 4 ? kText : kDim);
    }
  }
  const int first = std::max(0, static_cast<int>(s.history.size()) - kGraphFrames);
  for (int i = first; i < static_cast<int>(s.history.size()); ++i) {
    const FrameTime& f = s.history[i];
    if (f.period <= 0) continue;
    const int x = gx + (i - first) * 2;
    int y = top + gh;
    for (int g = 0; g < pc::Processor::kGroups; ++g) {
      if (kGroupColours[g] == 0) continue;  // waiting is the empty part
      const int h = static_cast<int>(std::min<int64_t>(gh, f.spent[g] * gh / f.period));
      p.Fill(x, y - h, 2, h, kGroupColours[g]);
      y -= h;
    }
  }
  p.Text(gx, top + gh + 3,
         Format("THE LAST %d PERIODS, 100%% = %.2f MS", kGraphFrames,
                pc::ToSeconds(s.frame_period) * 1e3),
         kDim);
  // The groups' colours, two columns.
  int n = 0;
  for (size_t g = 0; g < s.group_names.size() && g < kGroupColours.size(); ++g) {
    if (kGroupColours[g] == 0) continue;
    const int lx = x0 + (n % 2) * 140, ly = top + gh + 3 + lh + (n / 2) * lh;
    p.Fill(lx, ly + 2, 7, 7, kGroupColours[g]);
    std::string name = s.group_names[g];
    for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    p.Text(lx + 10, ly, name, kText);
    ++n;
  }
  const int ty = top + gh + 3 + lh + ((n + 1) / 2) * lh + 2;
  p.Text(x0, ty,
         Format("MACHINE %s  FRAME %u  TICKS %u  MIXCHUNK %d", s.machine.c_str(), s.frames, s.ticks,
                s.mix_chunk),
         kText);
  p.Text(x0, ty + lh,
         Format("%.1f FRAMES/S  TIME %.2f S  THE EMPTY PART: WAITING", s.frames_per_second,
                pc::ToSeconds(s.now)),
         kText);

  // The raster bar: each scan line of the last period in the colour of the routine that ran
  // as the beam drew it, the picture's lines and the retrace marked beside it.
  const Point r = RasterOrigin(l);
  const int lines = static_cast<int>(s.raster.size());
  const int bar_h = (std::max(lines, s.lines_per_frame) + kRasterLines - 1) / kRasterLines;
  p.Outline(r.x - 1, r.y - 1, kRasterWidth + 2, bar_h + 2, kDim);
  for (int row = 0; row * kRasterLines < lines; ++row) {
    const int g = s.raster[static_cast<size_t>(row * kRasterLines)];
    const uint32_t c = kGroupColours[g & 7] ? kGroupColours[g & 7] : kWaitColour;
    p.HorizontalLine(r.x, r.y + row, kRasterWidth, c);
  }
  const pc::VgaRegisters& regs = s.registers;
  if (lines <= 0) {
    p.Text(r.x + kRasterWidth + 8, r.y, "RASTER BAR", kDim);
    return;
  }
  struct Mark {
    int line;
    std::string text;
    uint32_t colour;
  };
  const Mark marks[] = {
      {0, "LINE 0: THE PICTURE'S TOP", kDim},
      {regs.display_end_line + 1, Format("%d: PICTURE ENDS", regs.display_end_line + 1), kDim},
      {regs.retrace_start_line, Format("%d: RETRACE", regs.retrace_start_line), kCursor},
      {lines, Format("%d LINES A PERIOD", lines), kDim},
  };
  DrawMarks(p, r, bar_h, marks);
}
}  // namespace host::xray
