/*
 * Builds the table of options whose setters write straight into an Options, and runs the arguments
 * through it. The parse and the usage text both come from ModplayCommandLine, so an option added
 * to the table reaches both. ParseArgs then makes the checks that need several options at once,
 * and reports through Parse::error, where an empty string means success.
 */
#include "tools/modplay/options.h"

#include <utility>

#include "host/capture/output_checks.h"
#include "host/launch/values.h"

namespace modplay {

namespace {

constexpr const char* kSummary =
    "Plays four-channel modules, one after the other, through the program's Sound Blaster\n"
    "player on a modelled PC, at 8000 samples per second (stereo on a Sound Blaster Pro).";

// Statuses 1, 2 and 4 in this text repeat kNoModuleFile, kNotAModule and kSinkError; change them
// together.
constexpr const char* kEpilogue = R"(
On a terminal, the module's name and samples and a status line (time into the song and its
length, song position, pattern, row, speed, tempo, and the peak of each channel's sound) are
shown while it plays. Keys, when standard input is a terminal:
  Space        pause and go on
  q, Esc       quit
  Left, Right  the previous, the next song position
  Up, Down     volume up, down (also + and -; the sound device only)
  l            loop the song or not
  n, p         the next, the previous file
A file that cannot be played (missing or unreadable, a folder, a FIFO, a device, an empty
file, or no tracker's signature and a header that cannot be a module's) is refused with a
message and skipped. FILE - is standard input, when it is the only file.

Environment: BLASTER (the card when there is no --blaster), VECBALLS_MACHINE (the machine
when there is no --machine).

Exit status: 0 done; 1 no such module file or one that cannot be read, or standard output
not written; 2 too little memory for the module, a file that is not a module, or a bad
command line or setting; 3 no sound card (--blaster none); 4 the WAV file or the sound
device failed; 128+N ended by signal N (the WAV file then holds what was played). Of several
files, the first that failed gives the status.

)";

}  // namespace

// The setters keep the pointer `o`, so the Options must outlive the returned table.
host::CommandLine ModplayCommandLine(Options* o) {
  host::CommandLine line;
  line.program = "modplay";
  line.usage = "modplay [OPTION...] FILE...";
  line.summary = kSummary;
  line.options = {
      // -w as the other programs' WAV file, -o as module players have it.
      host::WithSecondShort(
          host::Named("out", 'o', "FILE.wav",
                      "write what the card plays to a WAV file instead of the sound device",
                      &o->out, "a file name", host::Completion::kFile),
          'w'),
      {"seconds", 't', "S",
       "play S seconds of each file (default: until the song ends, at most\n600)",
       [o](const std::string& value) {
         // A setter answers with its error text, or an empty string when it takes the value. A
         // time that parses to 0 is refused like one that does not parse, so a stored length is
         // above zero.
         const auto time = host::ParseSeconds(value);
         if (!time || *time <= 0) {
           return "--seconds wants a positive decimal number of seconds, not " + value;
         }
         o->seconds = pc::ToSeconds(*time);
         return std::string();
       }},
      host::BlasterOption(o),
      host::MachineOption(o),
      host::Flag(
          "loop", 'l',
          "play each song on past its end (the l key turns it on and off; into\na WAV file, at "
          "most 600 s without --seconds)",
          &o->loop),
      host::Flag("shuffle", 'r', "play the files in a random order", &o->shuffle),
      host::Flag("trace", 0, "print SAMPLE ORDER ROW for every row the sequencer decodes",
                 &o->trace),
  };
  for (host::Option& info : host::InfoOptions(o)) line.options.push_back(std::move(info));
  // Names are kept in the order given, duplicates included, and not looked at here: OpenPlayFile
  // judges each one.
  line.word = [o](const std::string& word) {
    o->modules.push_back(word);
    return std::string();
  };
  // The fixed text ends with an empty line, which sets the machine list apart.
  line.epilogue = std::string(kEpilogue) + host::MachineList();
  return line;
}

Parse ParseArgs(const std::vector<std::string>& args) {
  Parse parse;
  parse.error = host::ParseCommandLine(ModplayCommandLine(&parse.options), args);
  const Options& o = parse.options;
  // A request for help, the version or a completion stands without a module. Each check runs only
  // while the error is empty, so the first message is the one kept.
  if (parse.error.empty() && o.modules.empty() && !o.help && !o.version && !o.completion) {
    parse.error = "no module given";
  }
  // The trace and the sound on one stream would mix text into the WAV bytes.
  if (parse.error.empty() && o.trace && !o.out.empty()) {
    // The trace goes in as "-", standard output's name: --out song.wav is compared as "song.wav"
    // against "-".
    parse.error = host::SharedOutput({{"--out " + o.out, o.out}, {"--trace", "-"}});
  }
  return parse;
}

std::string Usage() {
  // The table needs somewhere for its setters to point, though no arguments are parsed here.
  Options unused;
  return host::CommandLineUsage(ModplayCommandLine(&unused));
}

}  // namespace modplay
