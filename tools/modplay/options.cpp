#include "tools/modplay/options.h"

#include <charconv>
#include <cmath>

namespace modplay {

namespace {

// A plain decimal number, as the headless front end takes times: no exponent, no hex.
std::optional<double> Seconds(const std::string& text) {
  double value = 0;
  const char* end = text.data() + text.size();
  auto [stop, ec] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
  if (text.empty() || ec != std::errc() || stop != end || !std::isfinite(value) || value <= 0) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

Parse ParseArgs(const std::vector<std::string>& args) {
  Parse parse;
  Options& o = parse.options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    auto value = [&](std::string* into) {
      if (i + 1 >= args.size()) {
        parse.error = arg + " needs a value";
        return false;
      }
      *into = args[++i];
      return true;
    };
    std::string text;
    if (arg == "--help" || arg == "-h") {
      o.help = true;
    } else if (arg == "--version") {
      o.version = true;
    } else if (arg == "--trace") {
      o.trace = true;
    } else if (arg == "--out") {
      if (!value(&o.out)) return parse;
      if (o.out.empty()) parse.error = "--out needs a file name";
    } else if (arg == "--seconds") {
      if (!value(&text)) return parse;
      o.seconds = Seconds(text);
      if (!o.seconds) parse.error = "--seconds needs a positive number, not \"" + text + "\"";
    } else if (arg == "--blaster") {
      if (!value(&text)) return parse;
      o.blaster = text;
    } else if (arg == "--machine") {
      if (!value(&text)) return parse;
      o.machine = pc::FindMachineClass(text);
      if (!o.machine) {
        parse.error =
            "unknown machine \"" + text + "\"; the machines are " + pc::MachineClassNames();
      }
    } else if (arg.size() > 1 && arg[0] == '-') {
      parse.error = "unknown option " + arg;
    } else if (o.module.empty()) {
      o.module = arg;
    } else {
      parse.error = "more than one module: " + arg;
    }
    if (!parse.error.empty()) return parse;
  }
  if (o.module.empty() && !o.help && !o.version) parse.error = "no module given";
  return parse;
}

std::string Usage() {
  return "usage: modplay FILE [--out FILE.wav] [--seconds S] [--blaster SPEC] [--machine NAME]\n"
         "               [--trace]\n"
         "  Plays a four-channel module through the program's Sound Blaster player on a\n"
         "  modelled PC, at 8000 samples per second (stereo on a Sound Blaster Pro).\n"
         "  --out FILE.wav   write what the card plays to a WAV file instead of the sound device\n"
         "  --seconds S      play S seconds (default: until the song restarts, at most 600)\n"
         "  --blaster SPEC   the card, as in \"A220 I7 D1 T4\", or none (default: the BLASTER\n"
         "                   environment variable, else \"A220 I7 D1 T4\")\n"
         "  --machine NAME   the PC it plays on (" +
         pc::MachineClassNames() + "; default " + std::string(pc::DefaultMachineClass().name) +
         ")\n"
         "  --trace          print SAMPLE ORDER ROW for every row the sequencer decodes\n"
         "  --help           this text\n"
         "  --version        the version\n"
         "  On a terminal, the module's name and samples and a status line (position, row,\n"
         "  time, a level per channel) are shown while it plays.\n"
         "Exit status: 0 done; 1 no such module file, or standard output not written;\n"
         "  2 too little memory for the module, or a bad command line; 3 no sound card\n"
         "  (--blaster none); 4 the WAV file or the sound device failed; 128+N ended by\n"
         "  signal N (the WAV file then holds what was played).\n";
}

bool ChooseCard(const std::optional<std::string>& option, const char* environment,
                std::optional<pc::BlasterSettings>* card, std::string* error) {
  std::string text = pc::kDefaultBlaster;
  std::string source = "the default card";
  if (option) {
    text = *option;
    source = "--blaster";
  } else if (environment && *environment) {
    text = environment;
    source = "the BLASTER variable";
  }
  std::string message;
  *card = pc::ParseBlaster(text, &message);
  if (!*card && !message.empty()) {
    *error = source + ": " + message;
    return false;
  }
  return true;
}

}  // namespace modplay
