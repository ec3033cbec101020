#include "host/process/host_console.h"

#include <unistd.h>

#include <cerrno>

#include "host/process/standard_output.h"
#include "pc/visible_controls.h"

namespace host {

namespace {
// Longer than any DOS line; the rest of a longer line is read and dropped.
constexpr size_t kMaxKeptLine = 4096;
}  // namespace

std::optional<std::string> ReadStandardInputLine() {
  std::string line;
  bool any = false;
  int c;
  while ((c = std::fgetc(stdin)) != EOF) {
    any = true;
    if (c == '\n') break;
    if (line.size() < kMaxKeptLine) line.push_back(static_cast<char>(c));
  }
  if (!any) return std::nullopt;
  return line;
}

StdConsole::StdConsole()
    : input_is_tty_(isatty(STDIN_FILENO) != 0), output_is_tty_(isatty(STDOUT_FILENO) != 0) {}

void StdConsole::Write(std::string_view text) {
  errno = 0;
  std::fwrite(text.data(), 1, text.size(), stdout);
  if (std::fflush(stdout) != 0) NoteStdoutError(errno);
}

void StdConsole::Clear() {
  if (output_is_tty_) Write("\x1b[2J\x1b[H");
}

PipeConsole::PipeConsole(std::optional<std::string> answers, std::FILE* out)
    : out_(out),
      input_is_terminal_(!answers && isatty(STDIN_FILENO) != 0),
      output_is_terminal_(isatty(fileno(out)) != 0) {
  if (answers) answers_.emplace(std::move(*answers));
}

void PipeConsole::Echo(std::string_view line) {
  Write((output_is_terminal_ ? pc::VisibleControls(line) : std::string(line)) + "\n");
}

void PipeConsole::Write(std::string_view text) {
  errno = 0;
  std::fwrite(text.data(), 1, text.size(), out_);
  // A reader on the other end of a pipe sees each prompt before the program waits.
  if (std::fflush(out_) != 0 && out_ == stdout) NoteStdoutError(errno);
}

std::optional<std::string> PipeConsole::ReadLine() {
  return answers_ ? answers_->ReadLine() : ReadStandardInputLine();
}

}  // namespace host
