// VECBALLS_FRAME_LOG=FILE: a line for every frame the machine shows at its retrace (not every
// frame the window presents), with its fingerprint and that of all the sound the card played
// up to it, so that two runs of the window can be compared frame by frame however their
// wall-clock pace differed (a pause, a step), and with vecballs-headless --hash.
#pragma once
#include <string>

#include "host/capture/output_file.h"
#include "host/capture/run_hash.h"
#include "pc/audio.h"
#include "pc/frame.h"

namespace host {

class FrameLog : public pc::AudioSink {
 public:
  explicit FrameLog(const std::string& path);
  bool ok() const { return out_.ok(); }
  const std::string& error() const { return out_.error(); }
  // However the run ended, the frames logged so far make the file.
  bool Finish() { return out_.Commit(); }

  // "frame NUMBER TIME_NS HASH sound BYTES HASH": the frame's hash is --hash's.
  void OnFrame(const pc::Frame& frame);
  void Play(const uint8_t* bytes, size_t count, double bytes_per_second, int channels,
            pc::Time when) override;

 private:
  OutputFile out_;
  Fnv64 sound_;
  uint64_t sound_bytes_ = 0;
};

}  // namespace host
