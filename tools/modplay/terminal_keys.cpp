#include "tools/modplay/terminal_keys.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace modplay {

const char kKeysHelp[] =
    "Keys: Space pause, q or Esc quit, Left/Right position, Up/Down or +/- volume, l loop, "
    "n/p next/previous file";

namespace {

constexpr char kEsc = '\033';
// After an Esc, the rest of an arrow key's sequence arrives at once; a lone Esc waits this
// long to be told apart from one.
constexpr int kSequenceWaitMs = 30;

termios g_saved{};
termios g_keys{};
// The terminal is in the keys' mode now (it is put back while the process is stopped).
volatile std::sig_atomic_t g_key_mode = 0;

// Ctrl+Z: the shell gets its terminal back as it was; the keys return with the play once it
// is in the foreground again.
void OnStop(int) {
  const int saved_errno = errno;
  if (g_key_mode) tcsetattr(STDIN_FILENO, TCSANOW, &g_saved);
  g_key_mode = 0;
  std::signal(SIGTSTP, SIG_DFL);
  // The signal is held while its handler runs: let it stop the process now.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);
  // Here again after SIGCONT.
  std::signal(SIGTSTP, OnStop);
  errno = saved_errno;
}

bool ArrowKey(char final, Key* key) {
  switch (final) {
    case 'A':
      *key = Key::kVolumeUp;
      return true;
    case 'B':
      *key = Key::kVolumeDown;
      return true;
    case 'C':
      *key = Key::kNextOrder;
      return true;
    case 'D':
      *key = Key::kPrevOrder;
      return true;
    default:
      return false;
  }
}

bool PlainKey(char c, Key* key) {
  switch (c) {
    case ' ':
      *key = Key::kPause;
      return true;
    case 'q':
    case 'Q':
      *key = Key::kQuit;
      return true;
    case '+':
    case '=':
      *key = Key::kVolumeUp;
      return true;
    case '-':
    case '_':
      *key = Key::kVolumeDown;
      return true;
    case 'l':
    case 'L':
      *key = Key::kToggleLoop;
      return true;
    case 'n':
    case 'N':
      *key = Key::kNextFile;
      return true;
    case 'p':
    case 'P':
      *key = Key::kPrevFile;
      return true;
    default:
      return false;
  }
}

}  // namespace

bool Foreground() {
  return isatty(STDIN_FILENO) && tcgetpgrp(STDIN_FILENO) == getpgrp();
}

std::vector<Key> DecodeKeys(std::string* pending, bool complete) {
  std::vector<Key> keys;
  const std::string& in = *pending;
  size_t i = 0;
  Key key;
  while (i < in.size()) {
    if (in[i] != kEsc) {
      if (PlainKey(in[i], &key)) keys.push_back(key);
      ++i;
      continue;
    }
    // ESC [ or ESC O, parameters, then the final byte that names the key.
    if (i + 1 >= in.size()) {
      if (!complete) break;
      keys.push_back(Key::kQuit);
      ++i;
      continue;
    }
    if (in[i + 1] != '[' && in[i + 1] != 'O') {
      keys.push_back(Key::kQuit);  // Esc, then another key
      ++i;
      continue;
    }
    size_t end = i + 2;
    while (end < in.size() && (in[end] < 0x40 || in[end] > 0x7E)) ++end;
    if (end >= in.size()) {
      if (!complete) break;
      i = in.size();  // a broken sequence: dropped
      continue;
    }
    if (ArrowKey(in[end], &key)) keys.push_back(key);
    i = end + 1;
  }
  pending->erase(0, i);
  return keys;
}

TerminalKeys::TerminalKeys() {
  // Started in the background (modplay x.mod &), it plays without keys.
  if (!Foreground() || tcgetattr(STDIN_FILENO, &g_saved) != 0) return;
  g_keys = g_saved;
  // A key at a time, unechoed; Ctrl+C and Ctrl+Z still signal.
  g_keys.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  g_keys.c_cc[VMIN] = 0;
  g_keys.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &g_keys) != 0) return;
  g_key_mode = 1;
  active_ = true;
  std::signal(SIGTSTP, OnStop);
}

TerminalKeys::~TerminalKeys() {
  if (!active_) return;
  std::signal(SIGTSTP, SIG_DFL);
  if (g_key_mode) tcsetattr(STDIN_FILENO, TCSANOW, &g_saved);
  g_key_mode = 0;
}

std::vector<Key> TerminalKeys::Read(int wait_ms) {
  if (!active_) return {};
  // Sent to the background after Ctrl+Z (bg): no keys until it is back in front.
  if (!Foreground()) {
    poll(nullptr, 0, wait_ms);
    return {};
  }
  if (!g_key_mode && tcsetattr(STDIN_FILENO, TCSANOW, &g_keys) == 0) g_key_mode = 1;
  std::vector<Key> keys;
  for (;;) {
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    const int wait = pending_.empty() ? wait_ms : kSequenceWaitMs;
    const bool ready = poll(&fd, 1, wait) > 0 && (fd.revents & POLLIN) != 0;
    char buffer[64];
    const ssize_t n = ready ? read(STDIN_FILENO, buffer, sizeof buffer) : 0;
    if (n > 0) pending_.append(buffer, static_cast<size_t>(n));
    const std::vector<Key> more = DecodeKeys(&pending_, n <= 0);
    keys.insert(keys.end(), more.begin(), more.end());
    if (pending_.empty() || n <= 0) return keys;
    wait_ms = 0;
  }
}

}  // namespace modplay
