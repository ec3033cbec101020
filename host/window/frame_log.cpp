/*
 * Writes one text line per frame, pairing the picture's fingerprint with the run's sound so far;
 * if the output is not ok, frames are dropped silently.
 */
#include "host/window/frame_log.h"

#include <cstdio>

namespace host {

FrameLog::FrameLog(const std::string& path) {
  out_.Open(path);
}

void FrameLog::OnFrame(const pc::Frame& frame, const RunPrint& print, bool known) {
  if (!out_.ok()) return;
  char sound[24] = "-";
  if (known) {
    std::snprintf(sound, sizeof sound, "%016llx",
                  static_cast<unsigned long long>(print.sound_hash));
  }
  // The longest line takes 109 characters, so it is never cut and `n` is its true length.
  char line[128];
  const int n = std::snprintf(line, sizeof line, "frame %llu %lld %016llx sound %llu %s\n",
                              static_cast<unsigned long long>(frame.number),
                              static_cast<long long>(frame.time),
                              static_cast<unsigned long long>(FrameFingerprint(frame)),
                              static_cast<unsigned long long>(print.sound_bytes), sound);
  out_.Write(line, static_cast<size_t>(n));
}

}  // namespace host
