#include "host/web/web_xray.h"

#include <emscripten.h>

#include <array>

#include "host/web/web_host.h"
#include "host/xray/render.h"
#include "pc/machine.h"
#include "pc/vga.h"

// clang-format off
EM_JS(int, vb_xray_state, (), {
  return Module.vbHost.xray.state();
});
EM_JS(void, vb_xray_picture, (const uint32_t* rgba, int width, int height, const int* panels,
                              int count), {
  Module.vbHost.xray.picture(HEAPU8.subarray(rgba, rgba + 4 * width * height), width, height,
                             Array.from(HEAP32.subarray(panels >> 2, (panels >> 2) + 4 * count)));
});
// clang-format on

namespace host::web {

namespace {
// What the page's state() says, bit by bit.
constexpr int kOpen = 1;
constexpr int kPaused = 2;
constexpr int kStep = 4;        // one frame, then paused again (taken by this call)
constexpr int kPicture = 8;     // the page would draw a new picture now
constexpr int kPlaneShift = 4;  // three bits: 0 all four planes, 1-4 plane 0-3 alone
constexpr int kExplain = 128;
// How long a paused machine lets the page have its turn between looks.
constexpr double kPausedWaitMs = 30;

xray::ViewOptions Options(int state) {
  xray::ViewOptions o;
  o.plane = ((state >> kPlaneShift) & 7) - 1;
  if (o.plane > 3) o.plane = -1;
  o.explain = (state & kExplain) != 0;
  o.paused = (state & kPaused) != 0;
  return o;
}
}  // namespace

void PageXray::Draw(pc::Machine& machine, int state) {
  const xray::ViewOptions options = Options(state);
  xray::Snapshot snapshot = recorder_.Take(machine);
  snapshot.timeline = timeline_();
  xray::Picture picture = xray::Render(snapshot, options);
  // 0xRRGGBB to the canvas's R, G, B, A bytes, in place.
  uint32_t* p = picture.data();
  for (int i = 0; i < picture.width() * picture.height(); ++i) {
    const uint32_t c = p[i];
    p[i] = 0xFF000000u | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
  }
  // Each panel's place, so that the page can show one at a time, then the timeline's.
  const xray::ViewLayout layout = xray::PlanView(options);
  std::array<int, 4 * (xray::kPanels + 1)> panels{};
  for (int i = 0; i <= xray::kPanels; ++i) {
    const xray::Rect& r = i < xray::kPanels ? layout.panels[i] : layout.timeline;
    panels[4 * i] = r.x;
    panels[4 * i + 1] = r.y;
    panels[4 * i + 2] = r.w;
    panels[4 * i + 3] = r.h;
  }
  vb_xray_picture(p, picture.width(), picture.height(), panels.data(), xray::kPanels + 1);
}

void PageXray::OnRetrace(pc::Machine& machine, const std::function<void()>& poll) {
  int state = vb_xray_state();
  if (!(state & kOpen)) {
    open_ = paused_ = false;
    return;
  }
  if (!open_) recorder_ = xray::Recorder();  // the timing graph starts when the view opens
  open_ = true;
  recorder_.OnRetrace(machine);
  if (state & kPicture) Draw(machine, state);
  paused_ = (state & kPaused) != 0;
  while ((state & kPaused) && !(state & kStep) && !let_go_) {
    Wait(kPausedWaitMs);
    poll();
    state = vb_xray_state();
    paused_ = (state & kPaused) != 0;
    if (state & kPicture) Draw(machine, state);
  }
  let_go_ = false;
}

void PageXray::Passed(pc::Machine& machine, pc::Time target) {
  if (!open_) return;
  if (target - machine.Now() > (xray::kGraphFrames + 2) * machine.vga().FramePeriod()) {
    passed_far_ = true;
    return;
  }
  // The periods before this one are not the graph's: it starts here.
  if (passed_far_) recorder_ = xray::Recorder();
  passed_far_ = false;
  recorder_.OnRetrace(machine);
}

pc::Time PageXray::TimelineMoment(int x) const {
  return xray::TimelineMoment(xray::PlanView({}), timeline_(), x);
}

}  // namespace host::web
