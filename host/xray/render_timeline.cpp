// The timeline of the run so far, along the view's bottom strip.
#include <algorithm>
#include <cmath>

#include "host/xray/label_font.h"
#include "host/xray/render_parts.h"
#include "host/xray/timeline.h"

namespace host::xray {

namespace {

// The formations' marks, each its own colour; the song's positions one colour.
constexpr std::array<uint32_t, 3> kFormationColours = {0xFF8040, 0x40D0FF, 0x80FF60};
constexpr uint32_t kPositionColour = 0x9090A0;

// Whole hundredths of a second, the rest cut off, as minutes:seconds.hundredths: 75.5 s is 7550
// hundredths, shown as 1:15.50. Minutes are not carried into hours.
std::string Clock(pc::Time at) {
  const int64_t centis = at / pc::Milliseconds(10);
  return Format("%lld:%02lld.%02lld", static_cast<long long>(centis / 6000),
                static_cast<long long>(centis / 100 % 60), static_cast<long long>(centis % 100));
}

}  // namespace

// The strip's first text line, and one pixel more, is left to the legend; the bar takes the height
// that remains.
Rect TimelineBar(const ViewLayout& l) {
  const int top = LineHeight() + 1;
  return {l.timeline.x, l.timeline.y + top, l.timeline.w, l.timeline.h - top};
}

// Scales by w - 1, so the end falls on the bar's last pixel: with w = 101 and an end of 10 s, 5 s
// lies 50 pixels in. The early return keeps an empty run from dividing by zero.
int TimelineX(const ViewLayout& l, const TimelineView& t, pc::Time at) {
  const Rect bar = TimelineBar(l);
  if (t.end <= 0) return bar.x;
  const double share = std::clamp(static_cast<double>(at) / static_cast<double>(t.end), 0.0, 1.0);
  return bar.x + static_cast<int>(std::lround(share * (bar.w - 1)));
}

// The inverse of TimelineX, exact only to the pixel, as one pixel stands for end / (w - 1). The
// divisor is held at 1 or more for a bar one pixel wide.
pc::Time TimelineMoment(const ViewLayout& l, const TimelineView& t, int x) {
  const Rect bar = TimelineBar(l);
  const double share =
      std::clamp(static_cast<double>(x - bar.x) / std::max(bar.w - 1, 1), 0.0, 1.0);
  return static_cast<pc::Time>(std::llround(share * static_cast<double>(t.end)));
}

void DrawTimeline(Picture& p, const Snapshot& s, const ViewLayout& l) {
  const TimelineView& t = s.timeline;
  if (t.end <= 0) return;
  const Rect bar = TimelineBar(l);
  const int y0 = l.timeline.y;
  int x = p.Text(l.timeline.x, y0, "TIMELINE " + Clock(t.now) + " OF " + Clock(t.end), kText);
  x += 3 * TextAdvance();
  for (int f = 0; f < 3; ++f) {
    p.Fill(x, y0 + 1, 3, LineHeight() - 3, kFormationColours[f]);
    x = p.Text(x + 5, y0, Format("FORMATION %d", f + 1), kDim) + 2 * TextAdvance();
  }
  p.VerticalLine(x, y0 + 1, LineHeight() - 3, kPositionColour);
  x = p.Text(x + 4, y0, "SONG POSITION", kDim) + 3 * TextAdvance();
  p.Text(x, y0, "A CLICK GOES THERE", kDim);

  // The bar: the run's stretch up to the picture brighter than the rest.
  const int mid = bar.y + bar.h / 2;
  const int now_x = TimelineX(l, t, t.now);
  p.Fill(bar.x, mid - 1, bar.w, 2, kPanelEdge);
  p.Fill(bar.x, mid - 1, now_x - bar.x, 2, kDim);
  // The song's positions, numbered where there is room before the next one.
  int label_end = bar.x - 1;
  for (size_t i = 0; i < t.marks.size(); ++i) {
    const TimelineMark& m = t.marks[i];
    if (m.kind != TimelineMark::Kind::kPosition) continue;
    const int mx = TimelineX(l, t, m.at);
    p.VerticalLine(mx, mid - 3, 6, kPositionColour);
    const std::string number = Format("%d", m.value);
    int next_x = bar.x + bar.w;
    // Looks ahead to the next position mark, passing over formations; with none left, the bar's
    // right end is the limit. This counts on the marks lying in time order.
    for (size_t j = i + 1; j < t.marks.size(); ++j) {
      if (t.marks[j].kind == TimelineMark::Kind::kPosition) {
        next_x = TimelineX(l, t, t.marks[j].at);
        break;
      }
    }
    // The number must start past the last one drawn and end short of the next mark: at mx = 100
    // and 12 pixels wide it needs next_x of at least 116.
    if (mx > label_end && mx + 2 + TextWidth(number) < next_x - 1) {
      label_end = p.Text(mx + 2, mid + 1, number, kPositionColour);
    }
  }
  for (const TimelineMark& m : t.marks) {
    // The value picks the colour by index, so anything outside 1 to 3 must be skipped here.
    if (m.kind != TimelineMark::Kind::kFormation || m.value < 1 || m.value > 3) continue;
    p.Fill(TimelineX(l, t, m.at), bar.y, 2, bar.h, kFormationColours[m.value - 1]);
  }
  // Where the picture is.
  p.Fill(now_x - 1, bar.y, 3, bar.h, kCursor);
}

}  // namespace host::xray
