#include "host/launch/window_options.h"

#include <charconv>

namespace host {

std::optional<int> ParseScale(std::string_view text) {
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < 1 || value > kMaxScale) return std::nullopt;
  return value;
}

bool ChooseScale(std::optional<int> option, const char* environment, int* scale,
                 std::string* error) {
  if (option) {
    *scale = *option;
    return true;
  }
  if (!environment) {
    *scale = kDefaultScale;
    return true;
  }
  std::optional<int> value = ParseScale(environment);
  if (!value) {
    *error = "VECBALLS_SCALE wants a whole number from 1 to " + std::to_string(kMaxScale) +
             ", not \"" + environment + "\"";
    return false;
  }
  *scale = *value;
  return true;
}

WindowParse ParseWindowArgs(const std::vector<std::string>& argv) {
  WindowParse result;
  WindowOptions& o = result.options;
  auto fail = [&](std::string message) {
    result.error = std::move(message);
    return result;
  };
  for (size_t i = 0; i < argv.size(); ++i) {
    const std::string& arg = argv[i];
    if (arg == "--") {
      o.args.insert(o.args.end(), argv.begin() + static_cast<std::ptrdiff_t>(i + 1), argv.end());
      break;
    }
    if (arg.size() < 2 || arg[0] != '-') {
      o.args.push_back(arg);
      continue;
    }
    std::string name = arg;
    std::optional<std::string> value;
    if (size_t eq = name.find('='); name.starts_with("--") && eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
    }
    const bool valued = name == "--scale" || name == "--program-path";
    if (valued && !value) {
      if (i + 1 >= argv.size()) return fail(name + " needs a value");
      value = argv[++i];
    }
    if (!valued && value) return fail(name + " takes no value");
    if (name == "--help" || name == "-h") {
      o.help = true;
    } else if (name == "--version") {
      o.version = true;
    } else if (name == "--fullscreen") {
      o.fullscreen = true;
    } else if (name == "--scale") {
      o.scale = ParseScale(*value);
      if (!o.scale) {
        return fail("--scale wants a whole number from 1 to " + std::to_string(kMaxScale) +
                    ", not \"" + *value + "\"");
      }
    } else if (name == "--program-path") {
      if (value->empty()) return fail("--program-path needs a path");
      o.program_path = *value;
    } else {
      return fail("unknown option " + name + " (see vecballs --help)");
    }
  }
  return result;
}

std::string WindowUsage() {
  return R"(usage: vecballs [OPTION...] [PROGRAM-ARGUMENT...] [-- PROGRAM-ARGUMENT...]
Runs the show in a window, with its sound on the default sound device and its questions
on this terminal.

  --scale N           the window's starting size, N times 320x240 (1 to 16; default:
                      VECBALLS_SCALE, else 3)
  --fullscreen        start in fullscreen (F11 or Alt+Enter toggles it)
  --program-path P    argument 0 as the program sees it; the music is P with its last
                      three letters replaced by MOD (default: vecballs.EXE in the folder
                      of the shipped module)
  --help              this text
  --version           the version
Other words go to the program, as does anything after --: "vecballs bps" prints the frame
rate at the end.

Environment: BLASTER (the sound card, default "A220 I7 D1 T4", or none), VECBALLS_SCALE,
VECBALLS_DATA_DIR (the folder of vecballs.MOD), VECBALLS_STATS=1 (presentation figures).

Exit status: the program's exit code (0 after Esc); 1 when no window can be opened;
2 for a bad command line or setting; 128+N when ended by signal N (130 for Ctrl+C).
)";
}

}  // namespace host
