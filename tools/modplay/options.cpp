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
    } else if (arg == "--loop") {
      o.loop = true;
    } else if (arg == "--shuffle") {
      o.shuffle = true;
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
    } else {
      o.modules.push_back(arg);
    }
    if (!parse.error.empty()) return parse;
  }
  if (o.modules.empty() && !o.help && !o.version) parse.error = "no module given";
  return parse;
}

std::string Usage() {
  return "usage: modplay FILE... [--out FILE.wav] [--seconds S] [--blaster SPEC] [--machine NAME]\n"
         "               [--loop] [--shuffle] [--trace]\n"
         "  Plays four-channel modules, one after the other, through the program's Sound\n"
         "  Blaster player on a modelled PC, at 8000 samples per second (stereo on a Sound\n"
         "  Blaster Pro).\n"
         "  --out FILE.wav   write what the card plays to a WAV file instead of the sound device\n"
         "  --seconds S      play S seconds of each file (default: until the song ends, at\n"
         "                   most 600)\n"
         "  --blaster SPEC   the card, as in \"A220 I7 D1 T4\", or none (default: the BLASTER\n"
         "                   environment variable, else \"A220 I7 D1 T4\")\n"
         "  --machine NAME   the PC it plays on (" +
         pc::MachineClassNames() + "; default " + std::string(pc::DefaultMachineClass().name) +
         ")\n"
         "  --loop           play each song on past its end (the l key turns it on and off)\n"
         "  --shuffle        play the files in a random order\n"
         "  --trace          print SAMPLE ORDER ROW for every row the sequencer decodes\n"
         "  --help           this text\n"
         "  --version        the version\n"
         "  On a terminal, the module's name and samples and a status line (time into the song\n"
         "  and its length, song position, pattern, row, speed, tempo, and the peak of each\n"
         "  channel's sound) are shown while it plays. Keys, when standard input is a terminal:\n"
         "    Space        pause and go on\n"
         "    q, Esc       quit\n"
         "    Left, Right  the previous, the next song position\n"
         "    Up, Down     volume up, down (also + and -; the sound device only)\n"
         "    l            loop the song or not\n"
         "    n, p         the next, the previous file\n"
         "  A file that cannot be a four-channel module (no tracker's signature, and a header\n"
         "  that cannot be one) is refused with a message and skipped.\n"
         "Exit status: 0 done; 1 no such module file, or standard output not written;\n"
         "  2 too little memory for the module, a file that is not a module, or a bad command\n"
         "  line; 3 no sound card (--blaster none); 4 the WAV file or the sound device failed;\n"
         "  128+N ended by signal N (the WAV file then holds what was played). Of several\n"
         "  files, the first that failed gives the status.\n";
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
