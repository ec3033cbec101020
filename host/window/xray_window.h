// The X-ray view in a window of its own beside the show's, and the machine's pause: F2 opens
// and closes it; while it is open P pauses the whole machine at a retrace and resumes it, and
// N, while paused, lets it run to the next retrace. The view only reads the machine.
#pragma once
#include <SDL.h>

#include "host/window/keymap.h"
#include "host/xray/capture.h"

namespace pc {
class Machine;
}

namespace host {

class XrayWindow {
 public:
  explicit XrayWindow(pc::Machine& machine) : machine_(machine) {}
  ~XrayWindow() { Close(); }
  XrayWindow(const XrayWindow&) = delete;
  XrayWindow& operator=(const XrayWindow&) = delete;

  bool is_open() const { return window_ != nullptr; }
  bool paused() const { return paused_; }
  void Close();

  // A key of the view from either window (see HostKey).
  void OnKey(HostKey key);
  // Events of the view's own window, which it takes: its keys and its close button.
  bool TakeEvent(const SDL_Event& event);
  // At each vertical retrace: draws the view; while paused, stays here handling the host's
  // events through `pump` (which may end the run by throwing) until resumed or stepped.
  // Whether it held the machine (the real clock then wants anchoring again).
  template <typename Pump>
  bool OnRetrace(Pump&& pump) {
    if (!window_) return false;
    recorder_.OnRetrace(machine_);
    Draw();
    step_ = false;
    const bool held = paused_;
    while (paused_ && !step_ && window_) {
      pump();
      if (redraw_) Draw();
      SDL_Delay(10);
    }
    return held;
  }

 private:
  bool Open();
  void Draw();

  pc::Machine& machine_;
  xray::Recorder recorder_;
  SDL_Window* window_ = nullptr;
  bool paused_ = false;
  bool step_ = false;
  bool redraw_ = false;
};

}  // namespace host
