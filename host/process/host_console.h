// Consoles of the front ends.
#pragma once
#include <cstdio>
#include <optional>
#include <string>

#include "pc/console.h"

namespace host {

// One line of the process's standard input without its line end (at most 4096 characters
// kept, the rest of a longer line read and dropped); nullopt at end of input.
std::optional<std::string> ReadStandardInputLine();

// Standard input and output of the process; a terminal is cleared at the text-mode switch.
class StdConsole : public pc::Console {
 public:
  StdConsole();
  void Write(std::string_view text) override;
  std::optional<std::string> ReadLine() override { return ReadStandardInputLine(); }
  bool IsTerminal() const override { return input_is_tty_; }
  void Clear() override;

 private:
  bool input_is_tty_;
  bool output_is_tty_;
};

// The program's text to a stream exactly as it prints it; input from a script or from
// standard input. Answers typed on a terminal are echoed by the terminal; others are echoed
// by the DOS line input, with control bytes shown as ^X when the output is a terminal.
class PipeConsole : public pc::Console {
 public:
  // nullopt: read standard input.
  explicit PipeConsole(std::optional<std::string> answers, std::FILE* out = stdout);
  void Write(std::string_view text) override;
  std::optional<std::string> ReadLine() override;
  bool IsTerminal() const override { return input_is_terminal_; }
  void Echo(std::string_view line) override;

 private:
  std::optional<pc::StringConsole> answers_;
  std::FILE* out_;
  bool input_is_terminal_;
  bool output_is_terminal_;
};

}  // namespace host
