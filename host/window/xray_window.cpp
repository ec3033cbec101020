/*
 * Keeps a live view of the machine beside the show's picture, in the same window. Opening it
 * builds a painter, widens the window and fits the view to the room left over. From then on Ask
 * hands a recorder snapshot to the painter, and Show collects the finished picture and passes it
 * to the window's side. Keys and clicks change the options or the pause state and set redraw_,
 * which stays set until the painter accepts a request. The fitted size in fit_ ties the parts
 * together: pixels_, incoming pictures and click positions are all measured against it.
 */
#include "host/window/xray_window.h"

#include <algorithm>

#include "host/window/scaler.h"
#include "host/window/window.h"
#include "host/xray/render.h"
#include "host/xray/render_parts.h"
#include "pc/frame.h"
#include "pc/machine.h"
#include "pc/vga.h"

namespace host {

// Starts a new recorder, so that the time the view was closed does not enter the graph as one long
// period. MakeRoom has to come before FitToWindow, which measures the window as it then stands.
bool XrayWindow::Open() {
  if (open_) return true;
  if (!window_.is_open()) return false;
  open_ = true;
  recorder_ = xray::Recorder();
  painter_ = std::make_unique<xray::Painter>();
  MakeRoom();
  FitToWindow();
  return true;
}

// The pause and the steps are dropped even when the view is closed already. Clearing paused_ is
// also what ends the hold in OnRetrace if the key comes during it.
void XrayWindow::Close() {
  paused_ = false;
  steps_ = 0;
  if (!open_) return;
  open_ = false;
  painter_.reset();
  pixels_.clear();
  window_.SetSide(0);
  // Set only once MakeRoom has saved the old bounds and resized, so a window left alone there
  // keeps its present size and place.
  if (resized_ && window_.handle()) {
    SDL_SetWindowSize(window_.handle(), saved_w_, saved_h_);
    SDL_SetWindowPosition(window_.handle(), saved_x_, saved_y_);
  }
  resized_ = false;
  window_.PresentAgain();
}

void XrayWindow::MakeRoom() {
  SDL_Window* w = window_.handle();
  resized_ = false;
  // A fullscreen or maximized window keeps its size, and the view gets what room it has.
  if (SDL_GetWindowFlags(w) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED)) return;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(std::max(SDL_GetWindowDisplayIndex(w), 0), &usable) != 0) return;
  int top = 0, left = 0, bottom = 0, right = 0;
  if (SDL_GetWindowBordersSize(w, &top, &left, &bottom, &right) != 0)
    top = left = bottom = right = 0;
  SDL_GetWindowPosition(w, &saved_x_, &saved_y_);
  SDL_GetWindowSize(w, &saved_w_, &saved_h_);
  // The window's size in SDL leaves out its borders, so they come off the usable area: 1920 wide
  // with borders of 8 on both sides leaves 1904.
  const int room_w = usable.w - left - right, room_h = usable.h - top - bottom;
  const xray::ViewLayout layout = xray::PlanView(view_);
  const xray::Fit fit =
      xray::FitView(layout.width, layout.height, room_w - pc::Frame::kWidth, room_h);
  // The show keeps its scale where that fits beside the view, else the largest that does.
  const int scale =
      std::clamp(std::min((room_w - fit.width) / pc::Frame::kWidth, room_h / pc::Frame::kHeight), 1,
                 std::max(Place(saved_w_, saved_h_).scale, 1));
  const int width = pc::Frame::kWidth * scale + fit.width;
  const int height = std::max(pc::Frame::kHeight * scale, fit.height);
  const int x = std::clamp(saved_x_, usable.x + left, usable.x + usable.w - right - width);
  const int y = std::clamp(saved_y_, usable.y + top, usable.y + usable.h - bottom - height);
  SDL_SetWindowSize(w, width, height);
  SDL_SetWindowPosition(w, x, y);
  resized_ = true;
}

void XrayWindow::FitToWindow() {
  int w = 0, h = 0;
  window_.DrawableSize(&w, &h);
  const xray::ViewLayout layout = xray::PlanView(view_);
  // Holds back one show width at scale 1; FitView raises a room of zero or less to 1.
  fit_ = xray::FitView(layout.width, layout.height, w - pc::Frame::kWidth, h);
  window_.SetSide(fit_.width);
  // Black until the painter has a picture of the new size.
  pixels_.assign(static_cast<size_t>(fit_.width) * fit_.height, 0);
  redraw_ = true;
}

void XrayWindow::OnKey(HostKey key) {
  switch (key) {
    case HostKey::kXray:
      if (open_) {
        Close();
      } else if (Open()) {
        Ask();  // at once, also while the machine waits for a retrace
      }
      break;
    case HostKey::kPause:
      if (open_) paused_ = !paused_;
      // Steps still waiting are dropped, or they would run on at once in the next pause.
      steps_ = 0;
      redraw_ = true;
      break;
    case HostKey::kStep:
      if (paused_) ++steps_;
      break;
    case HostKey::kPlanes:
      // Goes round -1, 0, 1, 2, 3 and back to -1, which stands for all planes.
      view_.plane = view_.plane == 3 ? -1 : view_.plane + 1;
      redraw_ = true;
      break;
    case HostKey::kExplain:
      view_.explain = !view_.explain;
      if (open_) FitToWindow();  // the view grows or shrinks
      break;
    default:
      break;
  }
}

bool XrayWindow::TakeEvent(const SDL_Event& event) {
  if (!open_ || !window_.handle()) return false;
  const Uint32 id = SDL_GetWindowID(window_.handle());
  if (event.type == SDL_WINDOWEVENT && event.window.windowID == id) {
    if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) FitToWindow();
    if (event.window.event == SDL_WINDOWEVENT_EXPOSED) redraw_ = true;
    return false;
  }
  if (event.type == SDL_MOUSEBUTTONDOWN && event.button.windowID == id &&
      event.button.button == SDL_BUTTON_LEFT) {
    // From the window's points to its pixels, then to the view's own.
    int points_w = 1, points_h = 1, w = 0, h = 0;
    SDL_GetWindowSize(window_.handle(), &points_w, &points_h);
    window_.DrawableSize(&w, &h);
    // The view sits at the right edge. With 1000 points over 2000 pixels and a view 800 wide, a
    // click at point 700 is pixel 1400, less 1200, so 200 in the view.
    const int x = event.button.x * w / std::max(points_w, 1) - (w - fit_.width);
    const int y = event.button.y * h / std::max(points_h, 1);
    if (x < 0 || y >= fit_.height) return false;
    Click(x, y);
    return true;
  }
  return false;
}

void XrayWindow::Click(int x, int y) {
  const xray::ViewLayout layout = xray::PlanView(view_);
  // Undoes the fit: in a view drawn 400 wide from a layout of 800, x 100 becomes 200.
  const int vx = x * layout.width / std::max(fit_.width, 1);
  const int vy = y * layout.height / std::max(fit_.height, 1);
  for (int i = 0; i < 5; ++i) {
    if (layout.plane_controls[i].Contains(vx, vy)) {
      view_.plane = i - 1;
      redraw_ = true;
    }
  }
  // Goes through the key so that the view is fitted again too. `layout` stays as it was when
  // clicked, so the timeline test below is not moved by the change.
  if (layout.explain_control.Contains(vx, vy)) OnKey(HostKey::kExplain);
  if (layout.timeline.Contains(vx, vy) && timeline_ && seek_) {
    const xray::TimelineView timeline = timeline_();
    if (timeline.end > 0) seek_(xray::TimelineMoment(layout, timeline, vx));
  }
}

void XrayWindow::Passed(pc::Time target) {
  if (!open_) return;
  const pc::Time period = machine_.vga().FramePeriod();
  // The recorder's first retrace only sets its baseline, so filling the graph takes more retraces
  // than it has entries; the two extra periods leave room for that.
  if (target - machine_.Now() > (xray::kGraphFrames + 2) * period) {
    passed_far_ = true;
    return;
  }
  // The periods before this one are not the graph's: it starts here.
  if (passed_far_) recorder_ = xray::Recorder();
  passed_far_ = false;
  recorder_.OnRetrace(machine_);
}

void XrayWindow::Ask() {
  if (!open_ || !painter_) return;
  xray::ViewOptions options = view_;
  options.paused = paused_;
  xray::Snapshot snapshot = recorder_.Take(machine_);
  if (timeline_) snapshot.timeline = timeline_();
  // When the painter declines, redraw_ and asked_at_ stay as they were, so a wanted redraw is
  // tried again at the next chance.
  if (painter_->Paint(std::move(snapshot), options, fit_)) {
    redraw_ = false;
    asked_at_ = SDL_GetTicks();
  }
}

// The first wait frees the painter so that it can take this request, the second makes the picture
// ready for the Show that follows.
void XrayWindow::PaintNow() {
  if (!open_ || !painter_) return;
  painter_->Wait();  // the picture on its way first
  redraw_ = true;
  Ask();
  painter_->Wait();
}

void XrayWindow::Show(bool present) {
  if (!open_ || !painter_) return;
  std::vector<uint32_t> pixels;
  xray::Fit room;
  const bool fresh = painter_->Take(&pixels, &room);
  // A picture of another size (the window changed meanwhile) is drawn again.
  if (fresh && room.width == fit_.width && room.height == fit_.height) {
    pixels_.swap(pixels);
  } else if (fresh) {
    redraw_ = true;
  }
  // Without `present` the kept pixels go out again at each call, new picture or not.
  if (present && !fresh) return;
  window_.ShowSide(pixels_, fit_.height, present);
}

}  // namespace host
