// The X-ray view to PNG files: at given moments and at every retrace, as the frames are.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "host/launch/options.h"
#include "host/xray/capture.h"

namespace pc {
class Machine;
}

namespace host::xray {

class Shots {
 public:
  Shots(std::vector<ScheduledShot> shots, std::string series_dir);
  bool active() const { return !pending_.empty() || !series_dir_.empty(); }
  // At each vertical retrace. Throws HostStop when a picture cannot be written.
  void OnRetrace(pc::Machine& machine);
  const std::vector<ScheduledShot>& pending() const { return pending_; }

 private:
  Recorder recorder_;
  std::vector<ScheduledShot> pending_;
  std::string series_dir_;
  bool series_dir_ready_ = false;
  uint64_t series_count_ = 0;
};

}  // namespace host::xray
