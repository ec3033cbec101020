// What module players show on a terminal: the module's title and instrument names at the
// start, then one line redrawn in place with the position and length, the song position,
// pattern, row, speed and tempo, and a peak meter for each channel.
#pragma once
#include <chrono>
#include <cstdio>
#include <string>

#include "tools/modplay/session.h"

namespace modplay {

// The module's title, then `under_title` (if any), then its named instruments, one a line.
std::string ModuleSummary(const std::string& under_title = "");
// "0:42/3:15  ord  3/17  pat  5  row 12  speed  6  tempo 125  [####  |#     |      |##    ]"
std::string StatusText(const Progress& progress);

class StatusLine {
 public:
  explicit StatusLine(std::FILE* out) : out_(out) {}
  void Start(const std::string& under_title = "");
  // Redraws the line at most ten times a second; the meters show the peaks since the last
  // redraw.
  void Update(const Progress& progress);
  // Text after the line's own (the volume, paused, looping); redrawn at once.
  void SetExtra(const std::string& extra);
  // The last state, and the line ended.
  void Finish();

 private:
  void Draw(const char* end);

  std::FILE* out_;
  Progress progress_;
  ChannelPeaks peaks_{};  // since the last redraw
  std::string extra_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point last_{};
};

}  // namespace modplay
