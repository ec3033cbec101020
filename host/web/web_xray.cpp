#include "host/web/web_xray.h"

#include <emscripten.h>

#include "host/web/web_host.h"
#include "host/xray/render.h"

// clang-format off
EM_JS(int, vb_xray_state, (), {
  return Module.vbHost.xray.state();
});
EM_JS(void, vb_xray_picture, (const uint32_t* rgba, int width, int height), {
  Module.vbHost.xray.picture(HEAPU8.subarray(rgba, rgba + 4 * width * height), width, height);
});
// clang-format on

namespace host::web {

namespace {
// What the page's state() says, bit by bit.
constexpr int kOpen = 1;
constexpr int kPaused = 2;
constexpr int kStep = 4;     // one frame, then paused again (taken by this call)
constexpr int kPicture = 8;  // the page would draw a new picture now
// How long a paused machine lets the page have its turn between looks.
constexpr double kPausedWaitMs = 30;
}  // namespace

void PageXray::Draw(pc::Machine& machine) {
  xray::Picture picture = xray::Render(recorder_.Take(machine));
  // 0xRRGGBB to the canvas's R, G, B, A bytes, in place.
  uint32_t* p = picture.data();
  for (int i = 0; i < picture.width() * picture.height(); ++i) {
    const uint32_t c = p[i];
    p[i] = 0xFF000000u | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
  }
  vb_xray_picture(p, picture.width(), picture.height());
}

void PageXray::OnRetrace(pc::Machine& machine, const std::function<void()>& poll) {
  int state = vb_xray_state();
  if (!(state & kOpen)) {
    open_ = false;
    return;
  }
  if (!open_) recorder_ = xray::Recorder();  // the timing graph starts when the view opens
  open_ = true;
  recorder_.OnRetrace(machine);
  if (state & kPicture) Draw(machine);
  while ((state & kPaused) && !(state & kStep)) {
    Wait(kPausedWaitMs);
    poll();
    state = vb_xray_state();
    if (state & kPicture) Draw(machine);
  }
}

}  // namespace host::web
