// Consoles of the front ends.
#pragma once
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "pc/console.h"

namespace host {

// The program's text to a stream exactly as it prints it; input from a script or from
// standard input. Not a terminal, so the DOS line input echoes each answer.
class PipeConsole : public pc::Console {
 public:
  // nullopt: read standard input.
  explicit PipeConsole(std::optional<std::string> answers, std::FILE* out = stdout)
      : answers_(std::move(answers)), out_(out) {}
  void Write(std::string_view text) override;
  std::optional<std::string> ReadLine() override;
  bool IsTerminal() const override { return false; }

 private:
  std::optional<std::string> answers_;
  size_t pos_ = 0;
  std::FILE* out_;
};

// Another console behind a check that may end the run: `poll` runs before each output and
// around each line input (which a signal can cut short), so it can throw from there.
class PollingConsole : public pc::Console {
 public:
  PollingConsole(pc::Console& inner, std::function<void()> poll)
      : inner_(inner), poll_(std::move(poll)) {}
  void Write(std::string_view text) override;
  std::optional<std::string> ReadLine() override;
  bool IsTerminal() const override { return inner_.IsTerminal(); }
  void Clear() override { inner_.Clear(); }
  // Whether the last text written ended its line, so the host can finish a cut-off one.
  bool AtLineStart() const { return at_line_start_; }

 private:
  pc::Console& inner_;
  std::function<void()> poll_;
  bool at_line_start_ = true;
};

}  // namespace host
