#include "pc/console.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>

namespace pc {

namespace {
// Longer than any DOS line; the rest of a longer line is read and dropped.
constexpr size_t kMaxKeptLine = 4096;
}  // namespace

StdConsole::StdConsole()
    : input_is_tty_(isatty(STDIN_FILENO) != 0), output_is_tty_(isatty(STDOUT_FILENO) != 0) {}

void StdConsole::Write(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

std::optional<std::string> StdConsole::ReadLine() {
  std::string line;
  int c;
  bool any = false;
  while ((c = std::fgetc(stdin)) != EOF) {
    any = true;
    if (c == '\n') break;
    if (line.size() < kMaxKeptLine) line.push_back(static_cast<char>(c));
  }
  if (!any) return std::nullopt;
  return line;
}

void StdConsole::Clear() {
  if (output_is_tty_) Write("\x1b[2J\x1b[H");
}

std::optional<std::string> StringConsole::ReadLine() {
  if (pos_ >= input_.size()) return std::nullopt;
  size_t end = input_.find('\n', pos_);
  std::string line;
  if (end == std::string::npos) {
    line = input_.substr(pos_);
    pos_ = input_.size();
  } else {
    line = input_.substr(pos_, end - pos_);
    pos_ = end + 1;
  }
  return line;
}

}  // namespace pc
