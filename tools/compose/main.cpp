// Writes the demo's music module to the path given as the only argument.
#include <cstdio>
#include <exception>
#include <string>

#include "host/capture/output_file.h"
#include "host/launch/option_table.h"
#include "host/process/standard_descriptors.h"
#include "tools/compose/module.h"
#include "tools/compose/score.h"

namespace {

struct Options : host::InfoRequests {
  std::string output;
};

// The callbacks keep the pointer o, so the Options object must outlive the returned table. Each
// callback returns an empty string to accept and a message to reject.
host::CommandLine Table(Options* o) {
  host::CommandLine line;
  line.program = "compose";
  line.usage = "compose [OPTION...] [--] OUTPUT.MOD";
  line.summary =
      "Synthesizes the show's instruments, writes its score and saves the four-channel\n"
      "module as OUTPUT.MOD. A file name that starts with - follows --.";
  line.options = host::InfoOptions(o);
  line.word = [o](const std::string& word) {
    // A non-empty output doubles as the mark that a name was already given, which is why an empty
    // word has to be refused below.
    if (!o->output.empty()) return "more than one output file: " + word;
    if (word.empty()) return std::string("the output file name is empty");
    o->output = word;
    return std::string();
  };
  line.check = [o] {
    // Help, version and completion requests need no output file.
    const bool info_only = o->help || o->version || o->completion;
    return o->output.empty() && !info_only ? std::string("no output file given") : std::string();
  };
  line.epilogue =
      "Exit status: 0 written; 1 the file could not be written; 2 a bad command line.\n";
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  host::OpenStandardDescriptors();
  Options options;
  // A returned status ends the program at once, with that value as its exit code; an empty result
  // means go on and compose.
  if (std::optional<int> status = host::ReadCommandLine(Table(&options), argc, argv, options)) {
    return *status;
  }
  try {
    // The whole module is built in memory before the output is opened, so a score error throws
    // without touching the file.
    const std::vector<uint8_t> bytes = compose::WriteModule(compose::ComposeModule());
    host::OutputFile out;
    // The steps run in order and stop at the first failure, so Commit is reached only after a
    // complete write.
    if (!out.Open(options.output) || !out.Write(bytes.data(), bytes.size()) || !out.Commit()) {
      std::fprintf(stderr, "compose: %s\n", out.error().c_str());
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "compose: %s\n", e.what());
    return 1;
  }
  return 0;
}
