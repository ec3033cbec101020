/*
 * Decides, for each picture shown, which files it goes to. Single shots wait in a list until both
 * their moment and their pass have come; the series, when a folder is set, takes a picture at
 * every call. Take runs the single shots first, then the series.
 */
#include "host/capture/shot_schedule.h"

#include <cstdio>

#include "host/capture/output_file.h"
#include "host/process/run.h"

namespace host {

ShotSchedule::ShotSchedule(std::vector<ScheduledShot> shots, std::string series_dir)
    : pending_(std::move(shots)), series_dir_(std::move(series_dir)) {}

bool ShotSchedule::Due(pc::Time now) const {
  return !series_dir_.empty() || ShotDue(now);
}

bool ShotSchedule::ShotDue(pc::Time now) const {
  for (const ScheduledShot& shot : pending_) {
    if (now >= shot.at && shot.pass <= pass_) return true;
  }
  return false;
}

void ShotSchedule::Take(pc::Time now, const std::function<void(const std::string&)>& write) {
  TakeShots(now, write);
  TakeSeries(write);
}

void ShotSchedule::TakeShots(pc::Time now, const std::function<void(const std::string&)>& write) {
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (now >= it->at && it->pass <= pass_) {
      // Taken off the list first: a shot that fails to write was still taken.
      const std::string file = it->file;
      // erase gives the shot after the removed one, so this branch must not advance the iterator
      // again.
      it = pending_.erase(it);
      // Should write throw, the pop below is passed over and the name stays for failed().
      failed_.push_back(file);
      write(file);
      failed_.pop_back();
    } else {
      ++it;
    }
  }
}

void ShotSchedule::TakeSeries(const std::function<void(const std::string&)>& write) {
  if (series_dir_.empty()) return;
  if (!series_dir_ready_) {
    std::string error;
    if (!MakeFolders(series_dir_, &error)) throw HostStop{1, "vecballs-headless: " + error};
    series_dir_ready_ = true;
  }
  char name[32];
  std::snprintf(name, sizeof name, "/%06llu.png",
                static_cast<unsigned long long>(series_count_ + 1));
  write(series_dir_ + name);
  // Counted after the write, so a number whose write threw is not used up.
  ++series_count_;
}

}  // namespace host
