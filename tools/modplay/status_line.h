// What module players show on a terminal: the module's title and instrument names at the
// start, then one line redrawn in place with the song position, the row, the time and a
// level meter for each channel.
#pragma once
#include <chrono>
#include <cstdio>
#include <string>

#include "tools/modplay/session.h"

namespace modplay {

// The module's title and its named instruments, one a line.
std::string ModuleSummary();
// The status line for where the play is: "pos   3/17  row 12  0:42  1 [####    ] ..."
std::string StatusText(const Progress& progress);

class StatusLine {
 public:
  explicit StatusLine(std::FILE* out) : out_(out) {}
  void Start();
  // Redraws the line at most ten times a second.
  void Update(const Progress& progress);
  // The last state, and the line ended.
  void Finish();

 private:
  std::FILE* out_;
  Progress progress_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point last_{};
};

}  // namespace modplay
