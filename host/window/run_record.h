// VECBALLS_RECORD=FILE: a line for every shown frame with its fingerprint and the
// fingerprint of all the sound the card played up to it, so that two runs of the window can
// be compared frame by frame however their wall-clock pace differed (a pause, a step).
#pragma once
#include <string>

#include "host/capture/output_file.h"
#include "host/capture/run_hash.h"
#include "pc/audio.h"
#include "pc/frame.h"

namespace host {

class RunRecord : public pc::AudioSink {
 public:
  explicit RunRecord(const std::string& path);
  bool ok() const { return out_.ok(); }
  const std::string& error() const { return out_.error(); }
  // However the run ended, the frames recorded so far make the file.
  bool Finish() { return out_.Commit(); }

  // "frame NUMBER TIME_NS HASH sound BYTES HASH".
  void OnFrame(const pc::Frame& frame);
  void Play(const uint8_t* bytes, size_t count, double bytes_per_second, int channels,
            pc::Time when) override;

 private:
  OutputFile out_;
  Fnv64 sound_;
  uint64_t sound_bytes_ = 0;
};

}  // namespace host
