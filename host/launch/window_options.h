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

struct WindowOptions : Settings {
  bool help = false;
  bool version = false;
  bool completion = false;  // --bash-completion
  bool fullscreen = false;
  std::optional<int> scale;            // nullopt: VECBALLS_SCALE, else kDefaultScale
  std::optional<std::string> console;  // "window" or "terminal"; nullopt: by standard input
};

struct WindowParse {
  WindowOptions options;
  std::string error;  // empty when the command line is good
};

// The table, its setters writing into *options.
CommandLine WindowCommandLine(WindowOptions* options);
// argv without the program name. Words that are not options go to the program, in order;
// everything after -- does too.
WindowParse ParseWindowArgs(const std::vector<std::string>& argv);
std::string WindowUsage();

// A window scale: a whole number from 1 to kMaxScale.
std::optional<int> ParseScale(std::string_view text);

// The starting scale from --scale, else the VECBALLS_SCALE value, else the default; false
// with a message when the chosen value is bad.
bool ChooseScale(std::optional<int> option, const char* environment, int* scale,
                 std::string* error);

}  // namespace host
