// Snapshots of the running show for the X-ray view, and the timing history between them.
#pragma once
#include <deque>
#include <vector>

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
  // The raster bar of the last whole period, and where the processor's moves between
  // groups stood at the last retrace.
  std::vector<uint8_t> raster_;
  uint64_t last_move_ = 0;
  int last_group_ = 0;
};

}  // namespace host::xray
