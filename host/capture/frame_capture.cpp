#include "host/capture/frame_capture.h"

#include "host/capture/png_writer.h"
#include "host/process/run.h"

namespace host {

FrameCapture::FrameCapture(std::vector<ScheduledShot> shots, std::string series_dir)
    : schedule_(std::move(shots), std::move(series_dir)) {}

void FrameCapture::OnFrame(const pc::Frame& frame) {
  // Each picture is written under a temporary name and renamed when complete.
  schedule_.Take(frame.time, [&frame](const std::string& file) {
    std::string error;
    if (!WritePng(file, frame, &error)) throw HostStop{1, "vecballs-headless: " + error};
  });
}

}  // namespace host
