/*
 * Describes the window front end's command line as a table of options, and turns the scale,
 * figures and frame-log settings into usable values. WindowCommandLine only builds the table; its
 * setters fill the caller's WindowOptions when arguments are parsed. The scale they leave there is
 * the kind of value ReadWindowEnvironment takes as scale_option, before it falls back on the
 * environment and then the default. Option and variable both go through ParseScale, so they accept
 * the same text.
 */
#include "host/launch/window_options.h"

#include <charconv>

namespace host {

std::optional<int> ParseScale(std::string_view text) {
  int value = 0;
  // from_chars takes no leading space or plus sign and stops at the first character that doesn't
  // fit, so comparing end with the end of the text refuses "3x" and "2.5". A number too large for
  // int sets ec.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // A negative number such as -2 parses well and is refused only here; 16 passes, 17 does not.
  if (value < 1 || value > kMaxScale) return std::nullopt;
  return value;
}

bool ChooseScale(std::optional<int> option, const char* environment, int* scale,
                 std::string* error) {
  // The option is taken without a range check, so callers must pass a value that ParseScale has
  // accepted.
  if (option) {
    *scale = *option;
    return true;
  }
  // Only a null pointer means unset; an empty VECBALLS_SCALE goes on to ParseScale and is refused.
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

bool ReadWindowEnvironment(const Environment& e, std::optional<int> scale_option,
                           WindowEnvironment* window, std::string* error) {
  // The checks stop at the first bad value, so after a failure *window may be partly filled and
  // *error holds one message.
  if (!ChooseScale(scale_option, e.scale ? e.scale->c_str() : nullptr, &window->scale, error)) {
    return false;
  }
  if (!ReadSwitch("VECBALLS_STATS", e.stats, false, &window->stats, error)) return false;
  if (e.frame_log && e.frame_log->empty()) {
    *error = "VECBALLS_FRAME_LOG is set but empty; it wants the name of a file";
    return false;
  }
  window->frame_log = e.frame_log;
  return true;
}

// The setters capture o as a pointer, so the object must stay in place as long as the returned
// table is used. It converts to its Settings base for the shared builders, which lets them write
// into the same object.
CommandLine WindowCommandLine(WindowOptions* o) {
  CommandLine line;
  line.program = "vecballs";
  line.usage = "vecballs [OPTION...] [PROGRAM-ARGUMENT...] [-- PROGRAM-ARGUMENT...]";
  line.summary =
      "Runs the show in a window, with its sound on the default sound device and its questions\n"
      "on this terminal; with no terminal on standard input and no answers there (a desktop\n"
      "menu starts it so), the questions are on the window's DOS text screen, where the\n"
      "closing text is shown too.";
  const std::string scale_range = "1 to " + std::to_string(kMaxScale);
  line.options = {
      {"scale", 0, "N",
       "the window's starting size, N times 320x240 (" + scale_range +
           "; default:\nVECBALLS_SCALE, else " + std::to_string(kDefaultScale) + ")",
       [o](const std::string& value) {
         // The result is stored before it is checked, so a refused value also clears a scale given
         // earlier.
         o->scale = ParseScale(value);
         if (o->scale) return std::string();
         return "--scale wants a whole number from 1 to " + std::to_string(kMaxScale) + ", not \"" +
                value + "\"";
       }},
      Flag("fullscreen", 'f', "start in fullscreen (F11 or Alt+Enter toggles it)", &o->fullscreen),
      {"console",
       0,
       "PLACE",
       "where the questions are: window (the window's text screen, opened\nat once) or "
       "terminal (standard input and output, as on a terminal)",
       [o](const std::string& value) {
         // These two words are repeated in the completion list below; a new place has to be added
         // to both. A refusal leaves console as it was.
         if (value != "window" && value != "terminal") {
           return "--console wants window or terminal, not \"" + value + "\"";
         }
         o->console = value;
         return std::string();
       },
       Completion::kWords,
       {"window", "terminal"}},
      AnswersOption(o),
      SeedOption(o),
      MachineOption(o),
      BlasterOption(o),
      ProgramPathOption(o, "vecballs.EXE in the folder\nof the shipped module"),
      Named("record", 0, "FILE",
            "write the run's recording at its end, however it ends (F9 writes\n"
            "vecballs-0001.vbr, ... at any moment)",
            &o->record, "a file name", Completion::kFile),
      Named("replay", 0, "FILE",
            "play a recording back in real time; a key pressed takes over from\nthere, live",
            &o->replay, "a file name", Completion::kFile),
  };
  for (Option& info : InfoOptions(o)) line.options.push_back(std::move(info));
  line.word = ProgramArgument(o);
  line.word_completion = Completion::kNothing;
  // The raw string keeps its line breaks and quotes as typed, starting with the newline after the
  // opening bracket. MachineList() is appended at run time, so the help follows the model's own
  // table of classes.
  line.epilogue = R"(
Other words go to the program, as does anything after --: "vecballs bps" prints the frame
rate at the end.

Keys of the show:
  Esc          the balls fly apart, the colours fade out and the program ends
  Space        shows or hides the script picture over the balls
  F11          fullscreen on and off (also Alt+Enter)
  F12          writes the shown picture as vecballs-0001.png, ... in the current folder
  F9           writes the recording of the run so far as vecballs-0001.vbr, ...
  F2           opens the X-ray view beside the show in the same window, or closes it
Keys of the X-ray view, while it is open (the show's keys still work):
  P            pauses the whole machine at a retrace (picture and sound), or resumes it
  N            while paused: runs the machine on to the next retrace, one frame
  V            video memory as stored: plane 0, 1, 2, 3 alone, then all four again
  E            a plain sentence under each panel's heading, on and off
  Left, Right  while paused: the frame before, the frame after
  Shift+Left, Shift+Right   5 s back, 5 s ahead
  Home         the start of the show
  a click on the timeline along the view's bottom goes to that moment; a seek runs the
  show again from power-on to there, and a key pressed after a seek back takes over

Environment: BLASTER (the card when there is no --blaster), VECBALLS_MACHINE (the machine
when there is no --machine), VECBALLS_SCALE, VECBALLS_DATA_DIR (the folder of
vecballs.MOD), VECBALLS_STATS=1 (presentation figures), VECBALLS_LOCK=0 (the clock not
locked to the display's refresh), VECBALLS_REFRESH_HZ=R[,J] (present as a display of refresh
R would, J ms of jitter: for machines without one), VECBALLS_FRAME_LOG=FILE (a line for
every frame the machine shows, with its fingerprint and that of the sound so far).

Exit status: the program's exit code (0 after Esc); 1 when no window can be opened;
2 for a bad command line or setting; 128+N when ended by signal N (130 for Ctrl+C).

)" + MachineList();
  return line;
}

}  // namespace host
