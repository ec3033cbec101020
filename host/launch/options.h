// The headless front end's command line, and the helpers both front ends share.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/blaster_settings.h"
#include "pc/clock.h"
#include "pc/processor.h"

namespace host {

struct ScriptedKey {
  pc::Time at = 0;
  uint8_t make_code = 0;
};

struct ScheduledShot {
  pc::Time at = 0;
  std::string file;
};

struct HeadlessOptions {
  std::optional<std::string> answers;  // nullopt: the dialogue reads standard input
  std::vector<ScriptedKey> keys;
  std::vector<ScheduledShot> shots;
  std::string shots_dir;  // empty: no frame series
  std::string wav;        // empty: no sound capture
  std::string video;      // empty: no video
  std::optional<uint32_t> seed;
  pc::Time limit = pc::Seconds(1800);
  std::optional<std::string> program_path;
  std::optional<std::string> blaster;
  const pc::MachineClass* machine = nullptr;  // nullptr: the default class
  bool stats = false;                         // print the frame and retrace figures at the end
  std::vector<std::string> args;              // the program's command line after argument 0
  bool hash = false;                          // a fingerprint line per frame and one for the sound
  bool help = false;
  bool version = false;
};

struct HeadlessParse {
  HeadlessOptions options;
  std::string error;  // empty when the command line is good
};

// argv without the program name.
HeadlessParse ParseHeadlessArgs(const std::vector<std::string>& argv);
std::string HeadlessUsage();
// The machine classes, one a line with its description, for the usage texts.
std::string MachineList();

// Seconds as a decimal number (such as 12 or 0.25), at least 0.
std::optional<pc::Time> ParseSeconds(std::string_view text);
// esc, space, enter, a letter or digit, or a make code in hex (two digits, or 0x..).
std::optional<uint8_t> ParseKeyName(std::string_view name);
// The dialogue's input from one argument: backslash-n and real newlines end lines, and a
// doubled backslash stands for one.
std::string UnescapeAnswers(std::string_view text);

// The machine class of that name; nullptr with a message that lists the names when there
// is none.
const pc::MachineClass* FindMachine(std::string_view name, std::string* error);

// The card from an explicit setting, else the BLASTER environment value, else the default.
// False with a message when the chosen setting is malformed.
bool ChooseBlaster(const std::optional<std::string>& option, const char* environment,
                   std::optional<pc::BlasterSettings>* card, std::string* error);

}  // namespace host
