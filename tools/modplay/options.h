// modplay's command line, as one of the launch layer's option tables.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "host/launch/option_table.h"
#include "host/launch/settings.h"

namespace modplay {

// The card and the machine are the settings every front end shares.
struct Options : host::Settings, host::InfoRequests {
  std::vector<std::string> modules;  // played in a row
  std::string out;                   // empty: play through the sound device
  std::optional<double> seconds;     // nullopt: until the song ends, at most 10 minutes
  bool trace = false;
  bool loop = false;     // the song plays on past its end, as the l key sets
  bool shuffle = false;  // the files in a random order
};

struct Parse {
  Options options;
  std::string error;  // empty when the command line is good
};

// The table, its setters writing into *options.
host::CommandLine ModplayCommandLine(Options* options);
// argv without the program name.
Parse ParseArgs(const std::vector<std::string>& args);
std::string Usage();

}  // namespace modplay
