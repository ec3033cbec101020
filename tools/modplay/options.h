// modplay's command line.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "pc/blaster_settings.h"
#include "pc/processor.h"

namespace modplay {

struct Options {
  std::vector<std::string> modules;  // played in a row
  std::string out;                   // empty: play through the sound device
  std::optional<double> seconds;     // nullopt: until the song restarts, at most 10 minutes
  std::optional<std::string> blaster;
  const pc::MachineClass* machine = nullptr;  // nullptr: the default class
  bool trace = false;
  bool loop = false;     // the song plays on past its end, as the l key sets
  bool shuffle = false;  // the files in a random order
  bool help = false;
  bool version = false;
};

struct Parse {
  Options options;
  std::string error;  // empty when the command line is good
};

// argv without the program name.
Parse ParseArgs(const std::vector<std::string>& args);
std::string Usage();

// The card from --blaster, else the BLASTER environment value, else the default; nullopt in
// *card for "none". False with a message when the chosen setting is malformed.
bool ChooseCard(const std::optional<std::string>& option, const char* environment,
                std::optional<pc::BlasterSettings>* card, std::string* error);

}  // namespace modplay
