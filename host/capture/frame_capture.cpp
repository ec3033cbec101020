#include "host/capture/frame_capture.h"

#include "host/capture/png_writer.h"
#include "host/process/run.h"

namespace host {

namespace {
constexpr const char* kPrefix = "vecballs-headless: ";
}  // namespace

FrameCapture::FrameCapture(std::vector<ScheduledShot> shots, std::string series_dir)
    : schedule_(std::move(shots), std::move(series_dir)) {}

void FrameCapture::OnFrame(const pc::Frame& frame) {
  // Each picture is written under a temporary name and renamed when complete; a shot only
  // after the series' frames before it, so that the files are made in the order they are due.
  if (schedule_.ShotDue(frame.time)) Finish();
  schedule_.TakeShots(frame.time, [&frame](const std::string& file) {
    std::string error;
    if (!WritePng(file, frame, &error)) throw HostStop{1, kPrefix + error};
  });
  schedule_.TakeSeries([this, &frame](const std::string& file) {
    std::string error;
    if (!series_.Add(file, frame, &error)) throw HostStop{1, kPrefix + error};
  });
}

void FrameCapture::Finish() {
  std::string error;
  if (!series_.Finish(&error)) throw HostStop{1, kPrefix + error};
}

}  // namespace host
