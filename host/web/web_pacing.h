// The program's side of the page's display lock (page/vecballs-pacing.js). While animation
// frames drive the program, a wait returns at once until the program has shown its next
// frame: each animation frame runs it once to its next retrace, with one unwinding of its
// stack instead of one for every wait. The real clock runs at the lock's scale meanwhile, and
// the page learns when each shown frame is due by it, so that the program stays in step with
// the host and the timers find it so when the lock ends (a hidden tab, another display).
#pragma once
#include "pc/clock.h"
#include "pc/machine.h"

namespace host::web {

class PagePacing {
 public:
  explicit PagePacing(pc::Machine& machine) : machine_(machine) {}
  // At each frame the program shows: follows the lock's scale, and tells the page when the
  // frame is due.
  void FrameShown();
  // Whether a wait gives the page its turn now (otherwise it returns at once).
  bool ShouldYield() const;
  // The page gave the program its turn back.
  void Woke();
  // After a seek: the moment reached is due now on the host's clock.
  void Resume();

 private:
  pc::Machine& machine_;
  double scale_ = 0;  // the lock's clock scale, 0 while not locked
  bool frame_since_wake_ = true;
  pc::Time woke_at_ = 0;
};

}  // namespace host::web
