// The view's timeline of the run so far, along its bottom strip (ViewLayout::timeline): a bar
// from the run's start to the latest moment it has reached, a mark where the view's picture
// is, and marks where the formation of balls changed and where the song went on to another
// position. A click on the bar asks for a moment (TimelineMoment), which the front end seeks.
#pragma once
#include <vector>

#include "host/run/timeline.h"
#include "host/xray/layout.h"
#include "pc/clock.h"

namespace host::xray {

struct TimelineView {
  pc::Time now = 0;  // the picture's moment
  pc::Time end = 0;  // the run so far; 0: no timeline (the headless pictures have none)
  std::vector<TimelineMark> marks;
};

// The bar's pixels within the strip: from x to x + w - 1 stands 0 to the end.
Rect TimelineBar(const ViewLayout& layout);
// Where moment `at` is drawn on the bar, and the moment a click at x asks for (clamped to the
// run so far).
int TimelineX(const ViewLayout& layout, const TimelineView& timeline, pc::Time at);
pc::Time TimelineMoment(const ViewLayout& layout, const TimelineView& timeline, int x);

}  // namespace host::xray
