// The program's DOS console for the window front end: on the window's text screen when no
// terminal is there to hold the dialogue, on standard input and output otherwise.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "host/process/host_console.h"
#include "host/window/text_screen.h"
#include "host/window/window.h"
#include "pc/console.h"

namespace host {

// Where the dialogue goes: the terminal as ever, the window's text screen, or standard
// input until it gives nothing and the text screen from then on.
enum class ConsolePlace { kTerminal, kWindow, kInputThenWindow };

// What the device on an input descriptor (standard input) is, as far as the choice goes.
struct InputDevice {
  bool open = true;       // a descriptor at all
  bool terminal = false;  // isatty
  bool empty = false;     // nothing to read: closed, /dev/null, a regular file read to its end
};
InputDevice DescribeInput(int fd);

// `option`: --console's value ("window", "terminal"), or nullopt to choose by the input.
ConsolePlace ChooseConsolePlace(const std::optional<std::string>& option, const InputDevice& input);

class WindowConsole : public pc::Console {
 public:
  // kWindow or kInputThenWindow. A wait for an answer in the window ends the run on a
  // signal or a close of the window (HostStop).
  WindowConsole(Window& window, ConsolePlace place);

  // The program's text goes to the text screen and to standard output, as a log.
  void Write(std::string_view text) override;
  std::optional<std::string> ReadLine() override;
  bool IsTerminal() const override { return false; }
  void Echo(std::string_view line) override;
  void Clear() override;

  // The dialogue is in the window: from the start, or since standard input gave nothing.
  bool in_window() const { return in_window_; }
  // Opens the window if need be and shows the text screen; false with *error.
  bool Show(std::string* error);
  bool shown() const { return window_.is_open() && window_.showing_text(); }
  // While the text screen shows: handles the window's events (what is typed goes into the
  // answer; after Enter, the line waits for the program to read it, and is echoed then) and
  // draws what changed. Returns true when the user asked to close the window.
  bool Pump();
  // The closing text: waits for a key, a close of the window, or `limit`.
  void WaitForKey(std::chrono::milliseconds limit);

  const TextScreen& screen() const { return screen_; }

 private:
  void Draw();

  Window& window_;
  StdConsole out_;  // standard output, and standard input before the window takes over
  bool in_window_;
  bool input_given_ = false;  // a byte came from standard input
  TextScreen screen_;
  std::deque<std::string> lines_;  // typed ahead, not yet read
  bool any_key_ = false;           // a key since the last Pump
  uint64_t drawn_version_ = ~uint64_t{0};
  std::vector<uint32_t> pixels_;
};

}  // namespace host
