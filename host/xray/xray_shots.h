// The X-ray view to PNG files: at given moments and at every retrace, as the frames are.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "host/capture/shot_schedule.h"
#include "host/xray/capture.h"
#include "host/xray/layout.h"

namespace pc {
class Machine;
}

namespace host::xray {

class Shots {
 public:
  Shots(std::vector<ScheduledShot> shots, std::string series_dir, ViewOptions view = {});
  bool active() const { return schedule_.active(); }
  // Whether a picture of the retrace at `now` goes anywhere.
  bool Due(pc::Time now) const { return schedule_.Due(now); }
  // At each vertical retrace. Throws HostStop when a picture cannot be written.
  void OnRetrace(pc::Machine& machine);
  // A run that seeks: the stretch of it that shows (see ScheduledShot::pass), the machine
  // built again, and the retraces passed on the way to a moment.
  void SetPass(int pass) { schedule_.SetPass(pass); }
  void Restart() { recorder_ = Recorder(); }
  void Passed(pc::Machine& machine) { recorder_.OnRetrace(machine); }
  const std::vector<ScheduledShot>& pending() const { return schedule_.pending(); }

 private:
  Recorder recorder_;
  ShotSchedule schedule_;
  ViewOptions view_;
};

}  // namespace host::xray
