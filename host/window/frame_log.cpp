#include "host/window/frame_log.h"

#include <cstdio>

namespace host {

FrameLog::FrameLog(const std::string& path) {
  out_.Open(path);
}

void FrameLog::OnFrame(const pc::Frame& frame) {
  if (!out_.ok()) return;
  char line[128];
  const int n = std::snprintf(line, sizeof line, "frame %llu %lld %016llx sound %llu %016llx\n",
                              static_cast<unsigned long long>(frame.number),
                              static_cast<long long>(frame.time),
                              static_cast<unsigned long long>(FrameFingerprint(frame)),
                              static_cast<unsigned long long>(sound_bytes_),
                              static_cast<unsigned long long>(sound_.value()));
  out_.Write(line, static_cast<size_t>(n));
}

void FrameLog::Play(const uint8_t* bytes, size_t count, double, int, pc::Time) {
  sound_.Add(bytes, count);
  sound_bytes_ += count;
}

}  // namespace host
