// The window front end's command line: its own options, and the program's arguments.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/launch/option_table.h"
#include "host/launch/settings.h"

namespace host {

inline constexpr int kDefaultScale = 3;
inline constexpr int kMaxScale = 16;

struct WindowOptions : Settings, InfoRequests {
  bool fullscreen = false;
  std::optional<int> scale;            // nullopt: VECBALLS_SCALE, else kDefaultScale
  std::optional<std::string> console;  // "window" or "terminal"; nullopt: by standard input
  std::string record;                  // empty: the recording is kept, written only by F9
  std::string replay;                  // empty: a live run, else this recording played back
};

using WindowParse = ParsedCommandLine<WindowOptions>;

// The table, its setters writing into *options.
CommandLine WindowCommandLine(WindowOptions* options);
// argv without the program name.
inline WindowParse ParseWindowArgs(const std::vector<std::string>& argv) {
  return ParseWith(WindowCommandLine, argv);
}

// A window scale: a whole number from 1 to kMaxScale.
std::optional<int> ParseScale(std::string_view text);

// What the window takes from the environment beyond the shared settings.
struct WindowEnvironment {
  int scale = kDefaultScale;
  bool stats = false;                    // VECBALLS_STATS=1
  std::optional<std::string> frame_log;  // VECBALLS_FRAME_LOG=FILE
};
// False with one line for a bad value (an empty VECBALLS_FRAME_LOG too: it names no file).
bool ReadWindowEnvironment(const Environment& environment, std::optional<int> scale_option,
                           WindowEnvironment* window, std::string* error);

// The starting scale from --scale, else the VECBALLS_SCALE value, else the default; false
// with a message when the chosen value is bad.
bool ChooseScale(std::optional<int> option, const char* environment, int* scale,
                 std::string* error);

}  // namespace host
