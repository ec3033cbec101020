// Snapshots of the running show for the X-ray view, and the timing history between them.
#pragma once
#include <deque>

#include "host/xray/snapshot.h"

namespace pc {
class Machine;
}

namespace host::xray {

class Recorder {
 public:
  // At each vertical retrace: the time since the last one, by routine group.
  void OnRetrace(pc::Machine& machine);
  // Reads the machine and the program; changes neither.
  Snapshot Take(pc::Machine& machine) const;

 private:
  std::deque<FrameTime> history_;
  bool started_ = false;
  pc::Time last_ = 0;
  std::array<pc::Time, pc::Processor::kGroups> last_spent_{};
};

}  // namespace host::xray
