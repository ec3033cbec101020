#include "host/capture/frame_capture.h"

#include <cstdio>
#include <filesystem>

#include "host/capture/png_writer.h"
#include "host/process/run.h"

namespace host {

namespace {
constexpr const char* kPrefix = "vecballs-headless: ";

// Each picture is written under a temporary name and renamed when complete.
void WriteOrStop(const std::string& path, const pc::Frame& frame) {
  std::string error;
  if (!WritePng(path, frame, &error)) throw HostStop{1, kPrefix + error};
}
}  // namespace

FrameCapture::FrameCapture(std::vector<ScheduledShot> shots, std::string series_dir)
    : pending_(std::move(shots)), series_dir_(std::move(series_dir)) {}

void FrameCapture::OnFrame(const pc::Frame& frame) {
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (frame.time >= it->at) {
      // Taken off the list first: a shot that fails to write was still taken.
      const std::string file = it->file;
      it = pending_.erase(it);
      failed_.push_back(file);
      WriteOrStop(file, frame);
      failed_.pop_back();
    } else {
      ++it;
    }
  }
  if (series_dir_.empty()) return;
  if (!series_dir_ready_) {
    std::error_code ec;
    std::filesystem::create_directories(series_dir_, ec);
    if (ec) throw HostStop{1, kPrefix + ("cannot create " + series_dir_) + ": " + ec.message()};
    series_dir_ready_ = true;
  }
  char name[32];
  std::snprintf(name, sizeof name, "/%06llu.png",
                static_cast<unsigned long long>(series_count_ + 1));
  WriteOrStop(series_dir_ + name, frame);
  ++series_count_;
}

}  // namespace host
