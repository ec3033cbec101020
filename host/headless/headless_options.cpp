/*
 * Describes the headless command line as a table of options, with a setter for each value and one
 * last check over the whole. A setter parses its text into HeadlessOptions and answers with an
 * empty string, or with the message that refuses the value. Rules between options cannot live in
 * the setters, since the options may come in any order, so they wait for the check. The helpers at
 * the top build the picture options and list the outputs which that check compares.
 */
#include "host/headless/headless_options.h"

#include <cstdio>
#include <filesystem>
#include <utility>

#include "host/capture/output_checks.h"

namespace host {

namespace {

constexpr const char* kSummary =
    "Runs the program on the virtual clock, without a window or a sound device.";

// The statuses restate values set by the run itself: kReplayDiffersStatus is 3, a failed output
// gives 1, and Session returns 128 + signal, so SIGTERM (15) ends as 143. A change there needs one
// here. The closing blank line keeps this text apart from the machine list appended to it.
constexpr const char* kEpilogue = R"(
Other words go to the program, as does anything after --: "vecballs-headless bps" prints
the frame rate at the end.

Environment: BLASTER (the card when there is no --blaster), VECBALLS_MACHINE (the machine
when there is no --machine), VECBALLS_DATA_DIR (the folder of vecballs.MOD).

No two outputs may go to one file or stream. A read-only file or another user's is not
replaced, and in a sticky folder anyone may write to (/tmp) only links of the user's own
or of the folder's owner are followed.

Exit status: the program's exit code (0 after Esc; with --replay, the recorded run's);
1 when an output cannot be written; 2 for a bad command line (also two outputs on one
file), card setting, machine name or a recording that cannot be replayed; 3 when a replay
differs from its recording; 124 when the program had not ended by the --limit; 128+N when
ended by signal N.

)";

// Rebuilds the option roughly as typed, for messages. %g keeps six significant digits, so
// 12.3456789 s reads 12.3457; the text is a label and the shot's own time stays exact.
std::string ShotOption(const char* option, const ScheduledShot& shot) {
  char at[32];
  std::snprintf(at, sizeof at, "%g", pc::ToSeconds(shot.at));
  return std::string(option) + " " + at + ":" + shot.file;
}

// Every file or stream the options write to.
std::vector<NamedOutput> NamedOutputs(const HeadlessOptions& o) {
  std::vector<NamedOutput> outputs;
  if (!o.wav.empty()) outputs.push_back({"--wav " + o.wav, o.wav});
  if (!o.video.empty()) outputs.push_back({"--video " + o.video, o.video});
  for (const ScheduledShot& shot : o.shots)
    outputs.push_back({ShotOption("--shot", shot), shot.file});
  for (const ScheduledShot& shot : o.xrays)
    outputs.push_back({ShotOption("--xray", shot), shot.file});
  if (!o.record.empty()) outputs.push_back({"--record " + o.record, o.record});
  // RunHash prints to stdout, so --hash enters the list as "-" and is compared like an output that
  // has a file name.
  if (o.hash) outputs.push_back({"--hash", "-"});
  return outputs;
}

// A picture at a moment: T:FILE.png, any number of times.
Option Picture(const std::string& name, std::string help, std::vector<ScheduledShot>* into) {
  // The setter runs after this function has returned, so it holds its own copy of name; into stays
  // a pointer and must still be valid then.
  return {name, 0, "T:FILE.png", std::move(help), [name, into](const std::string& value) {
            ScheduledShot shot;
            std::string_view file;
            if (!SplitTimed(value, &shot.at, &file) || file.empty()) {
              return "--" + name + " wants T:FILE.png with T in decimal seconds, not " + value;
            }
            // file is only a view, so the name is copied into the shot, which outlives this call.
            shot.file = std::string(file);
            // Repeated options add up in the order given. The shot's pass is not set here, because
            // a --seek may still follow; InPasses fills it in once the options are complete.
            into->push_back(shot);
            return std::string();
          }};
}

}  // namespace

// The setters and the check keep o and write or read through it when the command line is parsed,
// so the object must outlive the returned table.
CommandLine HeadlessCommandLine(HeadlessOptions* o) {
  CommandLine line;
  line.program = "vecballs-headless";
  line.usage = "vecballs-headless [OPTION...] [PROGRAM-ARGUMENT...] [-- PROGRAM-ARGUMENT...]";
  line.summary = kSummary;
  line.options = {
      AnswersOption(o),
      {"key", 'k', "T:NAME",
       "press a key at virtual second T and release it 50 ms later;\nNAME is esc, space, "
       "enter, a letter, a digit or a hex scan code (1c)",
       [o](const std::string& value) {
         ScriptedKey key;
         std::string_view key_name;
         if (!SplitTimed(value, &key.at, &key_name)) {
           return "--key wants T:NAME with T in decimal seconds, not " + value;
         }
         auto code = ParseKeyName(key_name);
         // The key is appended only once both its time and its name have parsed, so a refused
         // value adds nothing to keys.
         if (!code) return "unknown key name \"" + std::string(key_name) + "\"";
         key.make_code = *code;
         o->keys.push_back(key);
         return std::string();
       }},
      Picture("shot", "the picture shown at the first vertical retrace at or after T", &o->shots),
      Named("shots", 0, "DIR", "every shown frame as DIR/000001.png, DIR/000002.png, ...",
            &o->shots_dir, "a folder", Completion::kDirectory),
      Picture("xray",
              "the X-ray view (video memory, palette, sound card, mixer, module,\ntiming) at "
              "the first vertical retrace at or after T",
              &o->xrays),
      Named("xray-shots", 0, "DIR", "the X-ray view at every shown frame as DIR/000001.png, ...",
            &o->xray_dir, "a folder", Completion::kDirectory),
      {"xray-plane",
       0,
       "PLANE",
       "the X-ray view's video memory as stored: plane 0, 1, 2 or 3 alone,\nor all (the "
       "four interleaved as the display reads them; the default)",
       [o](const std::string& value) {
         if (value == "all") {
           o->xray_plane = -1;
         } else if (value.size() == 1 && value[0] >= '0' && value[0] <= '3') {
           // Exactly one character is accepted: "2" gives '2' - '0' = 2, while "12" and an empty
           // value fall through to the message.
           o->xray_plane = value[0] - '0';
         } else {
           return "--xray-plane wants 0, 1, 2, 3 or all, not \"" + value + "\"";
         }
         return std::string();
       },
       Completion::kWords,
       {"all", "0", "1", "2", "3"}},
      Flag("xray-explain", 0, "the X-ray view with a plain sentence under each panel's heading",
           &o->xray_explain),
      Named("wav", 'w', "FILE", "what the sound card plays", &o->wav, "a file name",
            Completion::kFile),
      {"video", 0, "FILE",
       "the shown frames (at 3x, 960x720) and the card's sound through\nffmpeg, which must be "
       "on PATH, as one file of a container that holds\nboth: .mp4, .m4v, .mov, .mkv, .webm, "
       ".avi, .ts or .flv",
       [o](const std::string& value) {
         // ffmpeg picks the container by the extension.
         std::string error = CheckVideoContainer(value);
         // The path is stored only if its container is accepted; otherwise the checker's message
         // becomes the setter's answer.
         if (error.empty()) o->video = value;
         return error;
       },
       Completion::kFile},
      Named("record", 0, "FILE",
            "the run's recording (its settings, inputs and fingerprint), which\n--replay runs "
            "again",
            &o->record, "a file name", Completion::kFile),
      Named("replay", 0, "FILE",
            "run a recording (vecballs --record) again, with its settings and\ninputs, and check "
            "its fingerprint: status 3 when the run differs",
            &o->replay, "a file name", Completion::kFile),
      {"seek", 0, "AT:TO[,AT:TO...]",
       "at virtual second AT (the first frame shown at or after it), go to\nsecond TO (back, "
       "the run starts again from power-on) on the\nvirtual clock with no outputs, then on; "
       "the seeks are made in turn,\nany number of times. A --shot or --xray at T is of the "
       "last stretch\nof the run that shows T",
       [o](const std::string& value) {
         std::string_view rest = value;
         // Takes one pair per turn: "10:5,20:30" stores {10, 5}, then {20, 30}. After a trailing
         // comma the rest is empty, has no colon and is refused.
         while (true) {
           const size_t comma = rest.find(',');
           // Without a comma, find gives npos and substr takes all that is left, which makes this
           // the last pair.
           const std::string_view one = rest.substr(0, comma);
           const size_t colon = one.find(':');
           // Both stay empty when there is no colon, so the one test below covers a missing colon,
           // an unreadable number and a negative one.
           std::optional<pc::Time> at, to;
           if (colon != std::string_view::npos) {
             at = ParseSeconds(one.substr(0, colon));
             to = ParseSeconds(one.substr(colon + 1));
           }
           if (!at || !to || *at < 0 || *to < 0) {
             return "--seek wants AT:TO[,AT:TO...] with AT and TO in decimal seconds, not " + value;
           }
           // Pairs are stored as they are read, so those before a bad pair are already in seeks
           // when the message is returned.
           o->seeks.push_back({*at, *to});
           if (comma == std::string_view::npos) break;
           rest.remove_prefix(comma + 1);
         }
         return std::string();
       }},
      {"open-at", 0, "T",
       "the web page's: go to virtual second T at once, then wait there with\nthe X-ray view "
       "open",
       [o](const std::string& value) {
         auto at = ParseSeconds(value);
         if (!at || *at < 0) return "--open-at wants a decimal number of seconds, not " + value;
         // Zero is a valid moment, which is why open_at is optional: 0 differs from not given. The
         // vecballs-headless main refuses the option whenever it is set.
         o->open_at = *at;
         return std::string();
       }},
      SeedOption(o),
      {"limit", 'l', "T", "give up with status 124 after virtual second T (default 1800)",
       [o](const std::string& value) {
         auto limit = ParseSeconds(value);
         // Unlike the moments above, zero is refused: it would leave the program no time to run.
         if (!limit || *limit <= 0) {
           return "--limit wants a positive decimal number of seconds, not " + value;
         }
         o->limit = *limit;
         return std::string();
       }},
      ProgramPathOption(o,
                        "vecballs.EXE in\nVECBALLS_DATA_DIR, else beside this binary when the "
                        "module is there,\nelse in the installed data folder"),
      BlasterOption(o),
      MachineOption(o),
      Flag("stats", 0, "print the program's frames, the retraces and the frame rate at the end",
           &o->stats),
      Flag("hash", 0,
           "print a fingerprint of every shown frame and of the whole sound on\nstandard "
           "output, to compare two builds of the show",
           &o->hash),
  };
  // The returned list lives until the loop ends, so its entries can be moved out instead of
  // copied.
  for (Option& info : InfoOptions(o)) line.options.push_back(std::move(info));
  line.word = ProgramArgument(o);
  line.word_completion = Completion::kNothing;
  line.epilogue = kEpilogue + MachineList();
  line.check = [o] {
    if (!o->seeks.empty() && !o->video.empty()) {
      // Wrapped in std::string because a lambda with no stated return type needs the same type
      // from both returns.
      return std::string(
          "--seek cannot be given with --video: a video has one timeline (record the run "
          "with --record and make the video of its replay)");
    }
    // Reached when seeks and video do not clash; it catches, for example, --wav and --record
    // naming the same file.
    return SharedOutput(NamedOutputs(*o));
  };
  return line;
}

}  // namespace host
