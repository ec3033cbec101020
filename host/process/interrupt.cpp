#include "host/process/interrupt.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <initializer_list>

namespace host {

namespace {
volatile std::sig_atomic_t g_caught = 0;
bool g_broken_stdout_is_signal = false;
// The terminal's settings for a handler that ends the process itself.
volatile std::sig_atomic_t g_have_terminal = 0;
termios g_terminal{};
const char* g_program = "";
std::atomic<void (*)()> g_cleanup{nullptr};

void Say(const char* text) {
  size_t n = 0;
  while (text[n]) ++n;
  [[maybe_unused]] ssize_t ignored = write(STDERR_FILENO, text, n);
}

void OnSignal(int signal) {
  if (g_caught == 0) {
    g_caught = signal;
    return;
  }
  // Every write to a pipe without a reader raises another: only one ends the run.
  if (signal == SIGPIPE) return;
  if (void (*cleanup)() = g_cleanup.load()) cleanup();
  if (g_have_terminal) tcsetattr(STDIN_FILENO, TCSANOW, &g_terminal);
  Say("\n");
  Say(g_program);
  Say(": interrupted again: ended at once, every unfinished file removed\n");
  _exit(128 + signal);
}

// A signal ignored at start (SIGHUP under nohup) was meant to be: it stays ignored.
void Catch(int signal) {
  struct sigaction old {};
  if (sigaction(signal, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a read cut short returns EINTR
  sigaction(signal, &action, nullptr);
}
}  // namespace

void CatchInterrupts(const char* program) {
  g_program = program;
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) Catch(signal);
}

void CatchBrokenPipe() {
  Catch(SIGPIPE);
}

void TakeBrokenStandardOutputAsSignal() {
  struct sigaction old {};
  g_broken_stdout_is_signal = sigaction(SIGPIPE, nullptr, &old) == 0 && old.sa_handler != SIG_IGN;
}

void NoteBrokenStandardOutput() {
  if (g_broken_stdout_is_signal && g_caught == 0) g_caught = SIGPIPE;
}

int CaughtSignal() {
  return g_caught;
}

void SetInterruptCleanup(void (*cleanup)()) {
  g_cleanup.store(cleanup);
}

TerminalGuard::TerminalGuard() {
  saved_ = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &settings_) == 0;
  if (saved_) {
    g_terminal = settings_;
    g_have_terminal = 1;
  }
}

void TerminalGuard::Restore() {
  if (saved_) tcsetattr(STDIN_FILENO, TCSANOW, &settings_);
}

}  // namespace host
