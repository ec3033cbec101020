// The X-ray view beside the show in the show's own window, and the machine's pause: F2 opens
// and closes it; while it is open P pauses the whole machine at a retrace and resumes it, N,
// while paused, lets it run to the next retrace, V shows one plane at a time and E puts a
// sentence under each panel. The view only reads the machine. Along its bottom runs the
// timeline of the run so far, which the host gives it; a click there asks the host to seek.
//
// Opening the view widens the window to hold it within the display's usable bounds (moved
// where it would stand out of them), the show's picture keeping the largest whole scale that
// fits beside it; closing it gives the window its size and place back. One window keeps the
// keys: the show's work whatever part of it was clicked.
#pragma once
#include <SDL.h>

#include <functional>
#include <memory>
#include <vector>

#include "host/window/keymap.h"
#include "host/xray/capture.h"
#include "host/xray/fit.h"
#include "host/xray/layout.h"
#include "host/xray/painter.h"
#include "host/xray/timeline.h"

namespace pc {
class Machine;
}

namespace host {

class Window;

class XrayWindow {
 public:
  XrayWindow(pc::Machine& machine, Window& window) : machine_(machine), window_(window) {}
  ~XrayWindow() { Close(); }
  XrayWindow(const XrayWindow&) = delete;
  XrayWindow& operator=(const XrayWindow&) = delete;

  bool is_open() const { return open_; }
  bool paused() const { return paused_; }
  void Close();

  // The run so far for the timeline, asked at each picture, and where a click on it goes.
  void SetTimeline(std::function<xray::TimelineView()> timeline) {
    timeline_ = std::move(timeline);
  }
  void SetSeek(std::function<void(pc::Time to)> seek) { seek_ = std::move(seek); }
  // A seek ahead from a held machine: it goes on until the seek lands, and is held there.
  void LetGo() {
    if (paused_) steps_ = 1;
  }
  // The machine built anew for a seek back: the timing graph starts again.
  void Restart() {
    recorder_ = xray::Recorder();
    steps_ = 0;
    passed_far_ = false;
  }
  // A retrace passed on the way to `target`: the timing graph keeps the last periods before
  // it, and only those.
  void Passed(pc::Time target);

  // A key of the view (see HostKey).
  void OnKey(HostKey key);
  // Events of the show's window that concern the view: a change of its size (the view is
  // fitted again; the window's own handling still sees it) and a click on the view's
  // controls (taken). Returns true for the events it takes.
  bool TakeEvent(const SDL_Event& event);
  // At each vertical retrace: draws the view; while paused, stays here handling the host's
  // events through `pump` (which may end the run by throwing) until resumed or stepped.
  // Whether it held the machine (the real clock then wants anchoring again).
  template <typename Pump>
  bool OnRetrace(Pump&& pump) {
    if (!open_) return false;
    recorder_.OnRetrace(machine_);
    // The view shows at every retrace, after the show's picture: the newest picture drawn,
    // or, where a pause begins, this retrace's with the word that the machine is paused.
    if (paused_ && steps_ == 0) PaintNow();
    Show(false);
    // A held machine's picture is the one just painted: none comes in the hold unless a
    // control asks for it.
    if (!paused_ && (redraw_ || SDL_GetTicks() - asked_at_ >= kDrawEveryMs)) Ask();
    // A step is taken here, where it lets the machine go: each N one frame, those that came
    // together or while a stepped frame ran each in turn.
    bool held = false;
    while (paused_ && open_) {
      if (steps_ > 0) {
        --steps_;
        break;
      }
      held = true;
      pump();
      if (redraw_) Ask();
      Show(true);
      if (steps_ == 0) SDL_Delay(10);
    }
    // Once more as the machine goes on, so that the view says so at once.
    if (held && open_) {
      PaintNow();
      Show(false);
    }
    return held;
  }

 private:
  // New pictures of the view at most this often: drawing and fitting one takes a few ms
  // (on the painter's thread).
  static constexpr Uint32 kDrawEveryMs = 50;

  bool Open();
  // The window widened for the view, within the display's usable bounds.
  void MakeRoom();
  // The view's size from the window's.
  void FitToWindow();
  // A snapshot to the painter, when it is free.
  void Ask();
  // A snapshot painted now: the painter's picture of this moment, waited for.
  void PaintNow();
  // The view's newest picture to the window's side; `present`: at once, also through the
  // renderer, and only when a new picture came.
  void Show(bool present);
  void Click(int x, int y);

  pc::Machine& machine_;
  Window& window_;
  xray::Recorder recorder_;
  xray::ViewOptions view_;
  xray::Fit fit_;
  std::unique_ptr<xray::Painter> painter_;  // while the view is open
  bool open_ = false;
  bool paused_ = false;
  int steps_ = 0;  // frames N asked for, not yet run
  bool redraw_ = false;
  Uint32 asked_at_ = 0;
  std::vector<uint32_t> pixels_;  // the newest picture, fit_.width x fit_.height
  std::function<xray::TimelineView()> timeline_;
  std::function<void(pc::Time)> seek_;
  bool passed_far_ = false;  // retraces passed too far from the seek's moment to matter
  // The window's size and place before the view widened it.
  bool resized_ = false;
  int saved_x_ = 0, saved_y_ = 0, saved_w_ = 0, saved_h_ = 0;
};

}  // namespace host
