// Pictures wanted at given moments and, with a folder, one for every picture shown, numbered
// from 000001.png: the one schedule of the frame shots and of the X-ray view's.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pc/clock.h"

namespace host {

// A picture wanted at the first retrace at or after a virtual moment.
struct ScheduledShot {
  pc::Time at = 0;
  std::string file;
  // A run that seeks shows a moment again: the shot waits for this pass of it (from 1).
  int pass = 1;
};

class ShotSchedule {
 public:
  // An empty folder means no series. The folder is created when needed.
  ShotSchedule(std::vector<ScheduledShot> shots, std::string series_dir);
  bool active() const { return !pending_.empty() || !series_dir_.empty(); }
  // The pass of the run that is showing (see ScheduledShot::pass).
  void SetPass(int pass) { pass_ = pass; }
  // Whether a picture shown at `now` goes anywhere.
  bool Due(pc::Time now) const;
  // Whether one of the single shots is due at `now`.
  bool ShotDue(pc::Time now) const;
  // Hands `write` the file of every shot due at `now`, then the series' next file. `write`
  // throws HostStop when it cannot write; so does a series folder that cannot be made.
  void Take(pc::Time now, const std::function<void(const std::string& file)>& write);
  // The same in two steps: the shots due at `now`, then the series' next file, if any.
  void TakeShots(pc::Time now, const std::function<void(const std::string& file)>& write);
  void TakeSeries(const std::function<void(const std::string& file)>& write);
  // Shots whose moment no picture reached.
  const std::vector<ScheduledShot>& pending() const { return pending_; }
  // The shot whose writing failed (the exception's), if any.
  const std::vector<std::string>& failed() const { return failed_; }
  uint64_t series_written() const { return series_count_; }

 private:
  std::vector<ScheduledShot> pending_;
  std::vector<std::string> failed_;
  std::string series_dir_;
  bool series_dir_ready_ = false;
  uint64_t series_count_ = 0;
  int pass_ = 1;
};

}  // namespace host
