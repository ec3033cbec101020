// VECBALLS_FRAME_LOG=FILE: a line for every frame the machine shows at its retrace (not every
// frame the window presents), with its fingerprint and that of all the sound the card played
// up to it (the run's, as a straight run to that frame has it, also after a seek), so that
// two runs of the window can be compared frame by frame however their wall-clock pace
// differed (a pause, a step, a seek), and with vecballs-headless --hash.
#pragma once
#include <string>

#include "host/capture/output_file.h"
#include "host/capture/run_hash.h"
#include "pc/frame.h"

namespace host {

class FrameLog {
 public:
  explicit FrameLog(const std::string& path);
  bool ok() const { return out_.ok(); }
  const std::string& error() const { return out_.error(); }
  // However the run ended, the frames logged so far make the file.
  bool Finish() { return out_.Commit(); }

  // "frame NUMBER TIME_NS HASH sound BYTES HASH": the frame's hash is --hash's, the sound's
  // the one --hash's sound line gives (from the run's fingerprint `print`; "-" where the run
  // does not know it, past a seek ahead to where it had not been).
  void OnFrame(const pc::Frame& frame, const RunPrint& print, bool known);

 private:
  OutputFile out_;
};

}  // namespace host
