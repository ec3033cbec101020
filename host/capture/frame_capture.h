// Shown frames to PNG files: single shots at given moments, and the whole series.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "host/capture/frame_series.h"
#include "host/capture/shot_schedule.h"
#include "pc/frame.h"

namespace host {

class FrameCapture {
 public:
  // An empty folder means no series. The folder is created when needed.
  FrameCapture(std::vector<ScheduledShot> shots, std::string series_dir);
  // Throws HostStop when a picture cannot be written: a shot's at once, the series' a few
  // frames late (see FrameSeries).
  void OnFrame(const pc::Frame& frame);
  // Writes the series' frames still waiting; throws HostStop as OnFrame.
  void Finish();
  // Forgets the series' frames not yet written (the run is being interrupted).
  void Drop() { series_.Drop(); }
  // The pass of the run that is showing (see ScheduledShot::pass).
  void SetPass(int pass) { schedule_.SetPass(pass); }
  // Shots whose moment no shown frame reached.
  const std::vector<ScheduledShot>& pending() const { return schedule_.pending(); }
  // The shot whose writing failed (the exception's), if any.
  const std::vector<std::string>& failed() const { return schedule_.failed(); }
  // The series' files complete so far.
  uint64_t series_written() const { return series_.written(); }

 private:
  ShotSchedule schedule_;
  FrameSeries series_;
};

}  // namespace host
