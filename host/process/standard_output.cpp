#include "host/process/standard_output.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "host/process/interrupt.h"

namespace host {

namespace {
int g_stdout_errno = 0;
}  // namespace

void NoteStdoutError(int err) {
  if (g_stdout_errno == 0) g_stdout_errno = err;
  if (err == EPIPE) NoteBrokenStandardOutput();
}

bool StdoutWritten(std::string* error) {
  errno = 0;
  if (std::fflush(stdout) != 0) NoteStdoutError(errno);
  if (!std::ferror(stdout) && g_stdout_errno == 0) return true;
  // A reader gone has ended the run as a signal, which says so itself.
  if (CaughtSignal() == SIGPIPE && (g_stdout_errno == EPIPE || g_stdout_errno == 0)) return true;
  *error = "cannot write standard output";
  if (g_stdout_errno) *error += std::string(": ") + std::strerror(g_stdout_errno);
  return false;
}

}  // namespace host
