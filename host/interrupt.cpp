/*
 * Keeps the last caught signal in a flag for the run to poll, and saves the terminal's settings to
 * restore later.
 */
#include "host/interrupt.h"

#include <unistd.h>

#include <csignal>

namespace host {

namespace {
// A handler may write this type; a later signal replaces the earlier number.
volatile std::sig_atomic_t g_caught = 0;

void OnSignal(int signal) {
  g_caught = signal;
}
}  // namespace

void CatchInterrupts() {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a read cut short returns EINTR
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

int CaughtSignal() {
  return g_caught;
}

TerminalGuard::TerminalGuard() {
  saved_ = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &settings_) == 0;
}

void TerminalGuard::Restore() {
  if (saved_) tcsetattr(STDIN_FILENO, TCSANOW, &settings_);
}

}  // namespace host
