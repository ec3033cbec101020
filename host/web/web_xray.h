// The X-ray view on the page: drawn into a second canvas while the page has it open, and
// the machine's pause and single step, asked for by the page's X-ray button and keys
// (page/vecballs-xray.js) and carried out at each retrace on the program's own stack.
#pragma once
#include <functional>

#include "host/xray/capture.h"

namespace pc {
class Machine;
}

namespace host::web {

class PageXray {
 public:
  // At each vertical retrace; while paused, gives the page its turns here (and `poll`, which
  // may end the run) until the page resumes or steps one frame.
  void OnRetrace(pc::Machine& machine, const std::function<void()>& poll);

 private:
  void Draw(pc::Machine& machine, int state);

  xray::Recorder recorder_;
  bool open_ = false;
};

}  // namespace host::web
