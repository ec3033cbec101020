// Ctrl+C on the terminal (and SIGTERM), and the terminal's settings kept for the way out.
#pragma once
#include <termios.h>

namespace host {

// Catches SIGINT and SIGTERM without restarting system calls, so a blocked line input
// returns at once. CaughtSignal is the signal number caught so far, 0 if none.
void CatchInterrupts();
int CaughtSignal();

// Remembers the settings of the terminal on standard input, if it is one, to put them back.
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
