// Ctrl+C on the terminal, SIGTERM and SIGHUP, and the terminal's settings kept for the way
// out.
#pragma once
#include <termios.h>

namespace host {

// Catches SIGINT, SIGTERM and SIGHUP without restarting system calls, so a blocked line
// input or a write to a slow reader returns at once; the run then ends at its next poll of
// CaughtSignal, removing its temporaries on the way. A second signal, when the run does not
// end fast enough, removes every temporary, puts the terminal back and ends the process at
// once with status 128 + the signal, saying so after `program`'s name. CaughtSignal is the
// signal caught so far, 0 if none. A signal ignored at start (as nohup leaves SIGHUP) stays
// ignored.
void CatchInterrupts(const char* program);
// Also SIGPIPE, for a program whose only pipe is its standard output: a reader gone ends
// the run as an interrupt does (unless SIGPIPE was ignored at start; the write then fails).
void CatchBrokenPipe();
// For a program that ignores SIGPIPE for the pipes to its helper programs (ffmpeg), so that
// their writes fail instead: standard output's reader gone still ends the run as SIGPIPE
// does (CaughtSignal() becomes SIGPIPE when NoteBrokenStandardOutput is called), unless
// SIGPIPE was ignored at start (the failed write then speaks for itself). Call it before
// SIGPIPE is ignored.
void TakeBrokenStandardOutputAsSignal();
// A write to standard output failed because its reader is gone.
void NoteBrokenStandardOutput();
int CaughtSignal();
// What a second signal runs before the process ends (the outputs' temporaries removed): a
// function safe to call from a signal handler.
void SetInterruptCleanup(void (*cleanup)());

// Remembers the settings of the terminal on standard input, if it is one, to put them back
// (also on the way out after a second signal).
class TerminalGuard {
 public:
  TerminalGuard();
  ~TerminalGuard() { Restore(); }
  TerminalGuard(const TerminalGuard&) = delete;
  TerminalGuard& operator=(const TerminalGuard&) = delete;
  void Restore();

 private:
  bool saved_ = false;
  termios settings_{};
};

}  // namespace host
