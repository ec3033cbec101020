// The player's keys on a terminal: standard input read a key at a time without echo while
// it plays, and the terminal's own settings put back on every way out (the end, a signal
// that ends it, and Ctrl+Z, after which the keys come back with the play).
#pragma once
#include <string>
#include <vector>

namespace modplay {

enum class Key {
  kPause,       // Space
  kQuit,        // q, Esc
  kPrevOrder,   // Left
  kNextOrder,   // Right
  kVolumeUp,    // Up, +
  kVolumeDown,  // Down, -
  kToggleLoop,  // l
  kNextFile,    // n
  kPrevFile,    // p
};

// The keys in what a terminal sent. An escape sequence cut off at the end stays in *pending
// for the next call, unless `complete` (no more bytes came): then a lone Esc is Esc. Bytes of
// other keys are skipped.
std::vector<Key> DecodeKeys(std::string* pending, bool complete);

// Standard input is a terminal and this process is in its foreground: only then may it set
// the terminal or read it (any other is stopped for trying).
bool Foreground();

// What --help and the line under the title say.
extern const char kKeysHelp[];

class TerminalKeys {
 public:
  // Takes the keys when standard input is a terminal; otherwise does nothing.
  TerminalKeys();
  ~TerminalKeys();
  TerminalKeys(const TerminalKeys&) = delete;
  TerminalKeys& operator=(const TerminalKeys&) = delete;

  bool active() const { return active_; }
  // The keys typed since the last call, waiting at most `wait_ms` for the first.
  std::vector<Key> Read(int wait_ms = 0);

 private:
  bool active_ = false;
  std::string pending_;
};

}  // namespace modplay
