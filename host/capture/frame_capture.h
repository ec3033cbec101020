// Shown frames to PNG files: single shots at given moments, and the whole series.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "host/capture/shot_schedule.h"
#include "host/launch/options.h"
#include "pc/frame.h"

namespace host {

class FrameCapture {
 public:
  // An empty folder means no series. The folder is created when needed.
  FrameCapture(std::vector<ScheduledShot> shots, std::string series_dir);
  // Throws HostStop when a picture cannot be written.
  void OnFrame(const pc::Frame& frame);
  // Shots whose moment no shown frame reached.
  const std::vector<ScheduledShot>& pending() const { return schedule_.pending(); }
  // The shot whose writing failed (the exception's), if any.
  const std::vector<std::string>& failed() const { return schedule_.failed(); }
  uint64_t series_written() const { return schedule_.series_written(); }

 private:
  ShotSchedule schedule_;
};

}  // namespace host
