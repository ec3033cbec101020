/*
 * Hands out scripted input one line at a time from a cursor; a last line without a newline still
 * counts.
 */
#include "pc/console.h"

namespace pc {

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
