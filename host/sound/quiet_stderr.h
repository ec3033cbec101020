// Keeps the chatter of system libraries (ALSA, Wayland) off standard error while SDL probes
// for devices; the front end says in one line what it found.
#pragma once

namespace host {

class QuietStderr {
 public:
  QuietStderr();
  ~QuietStderr();
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
};

}  // namespace host
