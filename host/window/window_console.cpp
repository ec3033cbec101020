#include "host/window/window_console.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/process/interrupt.h"
#include "host/process/run.h"
#include "host/window/text_screen_view.h"

namespace host {

namespace {
// How long the answer's wait sleeps between looks at the window and the signals. A sleep,
// not SDL's wait for an event: on X that wakes itself by sending its window an event through
// a second connection, which the server may take after the window is gone (a key that ends
// the closing text): an X error that ends the program with status 1.
constexpr int kWaitSliceMs = 10;
constexpr std::chrono::milliseconds kKeysIgnoredAtFirst{500};
}  // namespace

InputDevice DescribeInput(int fd) {
  InputDevice d;
  struct stat in {};
  if (fstat(fd, &in) != 0) {
    d.open = false;
    d.empty = true;
    return d;
  }
  d.terminal = isatty(fd) != 0;
  struct stat null {};
  if (S_ISCHR(in.st_mode) && stat("/dev/null", &null) == 0 && in.st_rdev == null.st_rdev) {
    d.empty = true;
  } else if (S_ISREG(in.st_mode)) {
    const off_t at = lseek(fd, 0, SEEK_CUR);
    d.empty = at >= 0 && at >= in.st_size;
  }
  return d;
}

ConsolePlace ChooseConsolePlace(const std::optional<std::string>& option,
                                const InputDevice& input) {
  if (option == "window") return ConsolePlace::kWindow;
  if (option == "terminal" || input.terminal) return ConsolePlace::kTerminal;
  return input.empty ? ConsolePlace::kWindow : ConsolePlace::kInputThenWindow;
}

WindowConsole::WindowConsole(Window& window, ConsolePlace place)
    : window_(window), in_window_(place == ConsolePlace::kWindow) {}

void WindowConsole::Write(std::string_view text) {
  screen_.Write(text);
  out_.Write(text);
  if (shown()) Draw();
}

void WindowConsole::Echo(std::string_view line) {
  // The text screen echoed a line typed in the window as it was typed; one from standard
  // input is shown there as a terminal would have echoed it.
  if (!in_window_) screen_.Write(std::string(line) + "\n");
  // Standard output gets the answer as it came, as it did without the text screen.
  out_.Write(std::string(line) + "\n");
  if (shown()) Draw();
}

void WindowConsole::Clear() {
  screen_.Clear();
  if (shown()) Draw();
}

bool WindowConsole::Show(std::string* error) {
  if (!window_.Open(error)) return false;
  drawn_version_ = ~uint64_t{0};
  Draw();
  return true;
}

void WindowConsole::Draw() {
  DrawTextScreen(screen_, true, &pixels_);
  window_.ShowText(pixels_);
  drawn_version_ = screen_.version();
}

bool WindowConsole::Pump() {
  std::vector<TextKey> keys;
  const bool close = window_.PumpText(&keys);
  for (const TextKey& key : keys) {
    any_key_ = true;
    switch (key.kind) {
      case TextKey::kChars:
        screen_.Type(key.chars);
        break;
      case TextKey::kBackspace:
        screen_.Backspace();
        break;
      case TextKey::kEscape:
        screen_.CancelAnswer();
        break;
      case TextKey::kEnter:
        lines_.push_back(screen_.TakeAnswer());
        break;
      case TextKey::kOther:
        break;
    }
  }
  if (screen_.version() != drawn_version_ && shown()) Draw();
  return close;
}

std::optional<std::string> WindowConsole::ReadLine() {
  if (!in_window_) {
    std::optional<std::string> line = out_.ReadLine();
    if (line || input_given_) {
      input_given_ = true;
      return line;
    }
    // Standard input gave nothing at all: the dialogue moves to the window.
    in_window_ = true;
    std::string error;
    if (!Show(&error)) throw HostStop{1, "vecballs: " + error};
  }
  if (!shown()) {
    std::string error;
    if (!Show(&error)) throw HostStop{1, "vecballs: " + error};
  }
  while (lines_.empty()) {
    if (int signal = CaughtSignal()) throw HostStop{128 + signal, "vecballs: interrupted"};
    // The program cannot see a close while it waits for its answer: the run ends.
    if (Pump()) throw HostStop{0, ""};
    if (lines_.empty()) SDL_Delay(kWaitSliceMs);
  }
  // Echoed as the DOS line input echoes it, after the question: a line typed ahead, too.
  std::string line = std::move(lines_.front());
  lines_.pop_front();
  screen_.Write(line + "\n");
  Draw();
  return line;
}

void WindowConsole::WaitForKey(std::chrono::milliseconds limit) {
  const auto start = std::chrono::steady_clock::now();
  if (!shown()) return;
  while (std::chrono::steady_clock::now() < start + limit) {
    any_key_ = false;
    if (Pump()) return;
    // Keys pressed as the text appears were meant for the show (the Esc that ended it,
    // pressed twice): they do not take the text away.
    if (any_key_ && std::chrono::steady_clock::now() >= start + kKeysIgnoredAtFirst) return;
    SDL_Delay(kWaitSliceMs);
  }
}

}  // namespace host
