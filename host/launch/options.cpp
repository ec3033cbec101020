/*
 * Reads the headless program's command line into a HeadlessOptions, and holds the small parsers
 * for times, key names, answers, card settings and machine names that it or other callers use.
 * ParseHeadlessArgs walks the words once, from left to right, splits each option into name and
 * value, and passes the value to the matching parser. The first bad word ends the walk with a
 * message, and the options read until then stay in the result. The help text is written out by
 * hand, so it has to be changed together with the parser.
 */
#include "host/launch/options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "host/input/scan_codes.h"

namespace host {

namespace {

// Far beyond any run, and still well inside the clock's range.
constexpr double kMaxSeconds = 1e9;

// Changes ASCII letters only and leaves other bytes alone, whatever the locale.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Splits "T:REST" at the first colon.
bool SplitTimed(std::string_view text, pc::Time* at, std::string_view* rest) {
  // "1.5:esc" gives 1500000000 and "esc". Later colons stay in the rest, so a file name may
  // contain them. The rest is a view into text, which must outlive it, and both outputs are left
  // untouched on failure.
  size_t colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  auto t = ParseSeconds(text.substr(0, colon));
  if (!t) return false;
  *at = *t;
  *rest = text.substr(colon + 1);
  return true;
}

// from_chars takes no sign and no leading blank, and reports 4294967296 as out of range. The test
// of end refuses trailing characters, as in "7x".
std::optional<uint32_t> ParseSeed(std::string_view text) {
  uint32_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<pc::Time> ParseSeconds(std::string_view text) {
  // Digits with at most one decimal point, as from_chars's fixed format reads them; checked
  // by hand because not every C++ library parses floating point with from_chars.
  int digits = 0;
  int points = 0;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      ++digits;
    } else if (c == '.') {
      ++points;
    } else {
      return std::nullopt;
    }
  }
  // "5." and ".5" pass, a lone "." has no digit and fails.
  if (digits == 0 || points > 1) return std::nullopt;
  // strtod needs a terminated string, which a string_view does not promise, hence the copy.
  const double value = std::strtod(std::string(text).c_str(), nullptr);
  // A very long row of digits can come back as infinity.
  if (!std::isfinite(value) || value < 0 || value > kMaxSeconds) return std::nullopt;
  // Times are counted in nanoseconds: "0.05" becomes 50000000. Rounding, not cutting, absorbs the
  // small error of a decimal fraction in binary. The largest value accepted, 1e18, fits in 64
  // bits.
  return static_cast<pc::Time>(std::llround(value * 1e9));
}

// Tries the names first, then a single character, then hex, and the order decides what "1" means:
// the digit key with code 02h, not scan code 01h. That code is written "01" or "0x1". "1c" gives
// the same code as "enter".
std::optional<uint8_t> ParseKeyName(std::string_view name) {
  std::string n = Lower(name);
  if (n == "esc" || n == "escape") return kScanEsc;
  if (n == "space") return kScanSpace;
  if (n == "enter" || n == "return") return kScanEnter;
  if (n.size() == 1) return Set1ForChar(n[0]);
  std::string_view hex = n;
  if (hex.starts_with("0x")) hex.remove_prefix(2);
  // "0x" alone leaves nothing to parse, and more than two hex digits cannot be a one-byte code.
  if (hex.empty() || hex.size() > 2) return std::nullopt;
  unsigned code = 0;
  auto [end, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), code, 16);
  if (ec != std::errc() || end != hex.data() + hex.size()) return std::nullopt;
  // Break codes are sent by the release; a make code has the top bit clear.
  if (code == 0 || code >= kBreakBit) return std::nullopt;
  return static_cast<uint8_t>(code);
}

std::string UnescapeAnswers(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Both characters of an escape are consumed together, so an escaped backslash followed by n
    // gives a backslash and an n, not a line break. A backslash before anything else, or at the
    // very end, is kept as typed.
    if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'n' || text[i + 1] == '\\')) {
      out += text[i + 1] == 'n' ? '\n' : '\\';
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

bool ChooseBlaster(const std::optional<std::string>& option, const char* environment,
                   std::optional<pc::BlasterSettings>* card, std::string* error) {
  // The option wins over the environment, and the default applies only when both are absent.
  std::string text = option ? *option : environment ? environment : pc::kDefaultBlaster;
  std::string message;
  *card = pc::ParseBlaster(text, &message);
  // No card and no message counts as success, so callers must be ready for an empty *card when
  // this returns true.
  if (!*card && !message.empty()) {
    *error = message;
    return false;
  }
  return true;
}

HeadlessParse ParseHeadlessArgs(const std::vector<std::string>& argv) {
  HeadlessParse result;
  HeadlessOptions& o = result.options;
  // Stores the message and returns the whole result, so each error below is a single return.
  auto fail = [&](std::string message) {
    result.error = std::move(message);
    return result;
  };
  for (size_t i = 0; i < argv.size(); ++i) {
    std::string_view arg = argv[i];
    if (arg == "--") {
      // Taken as they stand, even words that look like options. A -- at the very end gives an
      // empty list.
      o.args.assign(argv.begin() + static_cast<std::ptrdiff_t>(i + 1), argv.end());
      break;
    }
    if (arg == "--help" || arg == "-h") {
      o.help = true;
      continue;
    }
    if (arg == "--version") {
      o.version = true;
      continue;
    }
    if (arg == "--stats") {
      o.stats = true;
      continue;
    }
    if (arg == "--hash") {
      o.hash = true;
      continue;
    }
    // The two tests tell a stray word from an unknown single-dash option; -h was already handled
    // above.
    if (!arg.starts_with("-")) return fail("unexpected argument \"" + argv[i] + "\"");
    if (!arg.starts_with("--")) return fail("unknown option " + argv[i]);
    // --name VALUE or --name=VALUE.
    std::string name(arg);
    std::string value;
    // Only the first = splits, so a value may contain more of them: --wav=a=b.wav gives the file
    // a=b.wav.
    size_t eq = name.find('=');
    if (eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
    } else {
      // Checked before the next word is taken, so an unknown option is reported as unknown even
      // when it stands last. A new option with a value must be added both here and to the chain
      // below.
      static const char* const kValued[] = {"--answers", "--key",          "--shot",   "--shots",
                                            "--wav",     "--video",        "--seed",   "--limit",
                                            "--blaster", "--program-path", "--machine"};
      bool valued = false;
      for (const char* v : kValued) valued = valued || name == v;
      if (!valued) return fail("unknown option " + name);
      if (i + 1 >= argv.size()) return fail(name + " needs a value");
      // The next word is the value even if it begins with a dash, and the loop then skips it.
      value = argv[++i];
    }

    if (name == "--answers") {
      std::string lines = UnescapeAnswers(value);
      // Repeated --answers add up with a line break between them: "a" and then "b" give two lines.
      o.answers = o.answers ? *o.answers + "\n" + lines : lines;
    } else if (name == "--key") {
      ScriptedKey key;
      std::string_view key_name;
      if (!SplitTimed(value, &key.at, &key_name)) {
        return fail("--key wants T:NAME with T in decimal seconds, not " + value);
      }
      auto code = ParseKeyName(key_name);
      if (!code) return fail("unknown key name \"" + std::string(key_name) + "\"");
      key.make_code = *code;
      // Keys and shots are kept in the order of the command line, not sorted by time.
      o.keys.push_back(key);
    } else if (name == "--shot") {
      ScheduledShot shot;
      std::string_view file;
      if (!SplitTimed(value, &shot.at, &file) || file.empty()) {
        return fail("--shot wants T:FILE.png with T in decimal seconds, not " + value);
      }
      shot.file = std::string(file);
      o.shots.push_back(shot);
    } else if (name == "--shots") {
      if (value.empty()) return fail("--shots needs a folder");
      o.shots_dir = value;
    } else if (name == "--wav") {
      if (value.empty()) return fail("--wav needs a file name");
      o.wav = value;
    } else if (name == "--video") {
      // ffmpeg picks the container by the extension.
      if (std::filesystem::path(value).extension().string().size() < 2) {
        return fail("--video wants a file name with an extension such as .mp4 or .webm");
      }
      o.video = value;
    } else if (name == "--seed") {
      auto seed = ParseSeed(value);
      if (!seed) return fail("--seed wants a number from 0 to 4294967295, not " + value);
      o.seed = seed;
    } else if (name == "--limit") {
      auto limit = ParseSeconds(value);
      // ParseSeconds accepts 0, so it is refused here, as is a tiny value that rounds to 0
      // nanoseconds.
      if (!limit || *limit <= 0) {
        return fail("--limit wants a positive decimal number of seconds, not " + value);
      }
      o.limit = *limit;
    } else if (name == "--blaster") {
      // Kept as text without a check; ChooseBlaster does the parsing.
      o.blaster = value;
    } else if (name == "--machine") {
      std::string error;
      o.machine = FindMachine(value, &error);
      if (!o.machine) return fail(error);
    } else if (name == "--program-path") {
      if (value.empty()) return fail("--program-path needs a path");
      o.program_path = value;
    } else {
      // Reached only by the --name=value form, since the other form has passed the list of valued
      // options.
      return fail("unknown option " + name);
    }
  }
  return result;
}

std::string HeadlessUsage() {
  return R"(usage: vecballs-headless [OPTION...] [-- PROGRAM-ARGUMENT...]
Runs the program on the virtual clock, without a window or a sound device.

  --answers TEXT      the dialogue's input, lines separated by \n (default: standard input)
  --key T:NAME        press a key at virtual second T and release it 50 ms later;
                      NAME is esc, space, enter, a letter, a digit or a hex scan code (1c)
  --shot T:FILE.png   the picture shown at the first vertical retrace at or after T
  --shots DIR         every shown frame as DIR/000001.png, DIR/000002.png, ...
  --wav FILE          what the sound card plays
  --video FILE        the shown frames (at 3x, 960x720) and the card's sound through
                      ffmpeg, which must be on PATH; any container it knows (.mp4, .webm)
  --seed N            fixed seed for the program's random generator (default: the clock)
  --limit T           give up with status 124 after virtual second T (default 1800)
  --program-path P    argument 0 as the program sees it; the music is P with its last
                      three letters replaced by MOD (default: vecballs.EXE in
                      VECBALLS_DATA_DIR, else beside this binary when the module is there,
                      else in the installed data folder)
  --blaster SPEC      the card, as in "A220 I7 D1 T4", or none (default: BLASTER, else
                      "A220 I7 D1 T4")
  --machine NAME      the PC the program runs on: its processor and its cards' bus
                      (default 486dx2-66; see Machines below)
  --stats             print the program's frames, the retraces and the frame rate at the end
  --hash              print a fingerprint of every shown frame and of the whole sound on
                      standard output, to compare two builds of the show
  --help              this text
  --version           the version
Anything after -- is the program's command line, for example -- bps.

Exit status: the program's exit code (0 after Esc); 1 when an output cannot be written;
2 for a bad command line, card setting or machine name; 124 when the program had not ended
by the --limit; 128+N when ended by signal N.

)" + MachineList();
}

std::string MachineList() {
  std::string text = "Machines:\n";
  for (const pc::MachineClass& c : pc::MachineClasses()) {
    std::string name(c.name);
    // Compares addresses, not names, so c has to be a reference into the list; a copy would never
    // match.
    if (&c == &pc::DefaultMachineClass()) name += " (default)";
    // Pads to 22 columns, or to two blanks past a longer name: "486dx2-66 (default)" has 19
    // characters and is padded to 22.
    name.resize(std::max<size_t>(name.size() + 2, 22), ' ');
    text += "  " + name + std::string(c.description) + "\n";
  }
  return text;
}

// Returns null exactly when *error is set; on success *error is not touched.
const pc::MachineClass* FindMachine(std::string_view name, std::string* error) {
  const pc::MachineClass* c = pc::FindMachineClass(name);
  if (!c) {
    *error = "unknown machine \"" + std::string(name) + "\"; the machines are " +
             pc::MachineClassNames();
  }
  return c;
}

}  // namespace host
