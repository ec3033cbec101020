// What module players show on a terminal: the module's title and instrument names at the
// start, then one line redrawn in place with the song position, the row, the time and a
// level meter for each channel.
#pragma once
#include <chrono>
#include <cstdio>
#include <string>

namespace modplay {

// The module's title and its named instruments, one a line.
std::string ModuleSummary();
// The status line for the player's present state: "pos  3/17  row 12  0:42  1 [####    ] ..."
std::string StatusText(double seconds);

class StatusLine {
 public:
  explicit StatusLine(std::FILE* out) : out_(out) {}
  void Start();
  // Redraws the line at most ten times a second.
  void Update(double seconds);
  // The last state, and the line ended.
  void Finish();

 private:
  std::FILE* out_;
  double seconds_ = 0;
  bool shown_ = false;
  std::chrono::steady_clock::time_point last_{};
};

}  // namespace modplay
