// The X-ray view on the page: drawn into a second canvas while the page has it open, and
// the machine's pause and single step, asked for by the page's X-ray button and keys
// (page/vecballs-xray.js) and carried out at each retrace on the program's own stack.
#pragma once
#include <functional>

#include "host/xray/capture.h"
#include "host/xray/timeline.h"

namespace pc {
class Machine;
}

namespace host::web {

class PageXray {
 public:
  // The run so far for the timeline, asked at each picture.
  explicit PageXray(std::function<xray::TimelineView()> timeline)
      : timeline_(std::move(timeline)) {}
  // At each vertical retrace; while paused, gives the page its turns here (and `poll`, which
  // may end the run) until the page resumes or steps one frame.
  void OnRetrace(pc::Machine& machine, const std::function<void()>& poll);
  bool paused() const { return paused_; }
  // A seek ahead from a held machine: it goes on until the seek lands, and is held there.
  void LetGo() { let_go_ = paused_; }
  // The machine built anew for a seek back: the timing graph starts again.
  void Restart() {
    recorder_ = xray::Recorder();
    let_go_ = false;
    passed_far_ = false;
  }
  // A retrace passed on the way to `target`: the timing graph keeps the last periods before
  // it, and only those.
  void Passed(pc::Machine& machine, pc::Time target);
  // Where a click at x of the view's picture on its timeline goes.
  pc::Time TimelineMoment(int x) const;

 private:
  void Draw(pc::Machine& machine, int state);

  std::function<xray::TimelineView()> timeline_;
  xray::Recorder recorder_;
  bool open_ = false;
  bool paused_ = false;
  bool let_go_ = false;
  bool passed_far_ = false;
};

}  // namespace host::web
