// The run's settings, the same in every front end: from the command line's options (or the
// page's address), then the environment, then the defaults.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/launch/option_table.h"
#include "pc/blaster_settings.h"
#include "pc/processor.h"

namespace host {

// The process's environment, read in this one place. Unset variables are nullopt.
struct Environment {
  std::optional<std::string> blaster;     // BLASTER: the card, as DOS programs read it
  std::optional<std::string> data_dir;    // VECBALLS_DATA_DIR: the folder of the module
  std::optional<std::string> machine;     // VECBALLS_MACHINE: the machine class
  std::optional<std::string> scale;       // VECBALLS_SCALE: the window's starting scale
  std::optional<std::string> simd;        // VECBALLS_SIMD: the level of the wide loops
  std::optional<std::string> stats;       // VECBALLS_STATS: 1 for the window's figures at the end
  std::optional<std::string> frame_log;   // VECBALLS_FRAME_LOG: the window's frame log
  std::optional<std::string> lock;        // VECBALLS_LOCK: 0 keeps the window's clock unlocked
  std::optional<std::string> refresh_hz;  // VECBALLS_REFRESH_HZ: a simulated display
};
Environment ReadEnvironment();

// A variable that is 0 (off) or 1 (on); unset or empty is `otherwise`. False with a message
// naming `name` for any other value.
bool ReadSwitch(const char* name, const std::optional<std::string>& value, bool otherwise, bool* on,
                std::string* error);

struct Settings {
  std::optional<std::string> answers;         // nullopt: the dialogue reads standard input
  std::optional<uint32_t> seed;               // nullopt: the program seeds from the clock
  const pc::MachineClass* machine = nullptr;  // nullptr: VECBALLS_MACHINE, else the default
  std::optional<std::string> blaster;         // nullopt: BLASTER, else the default
  std::optional<std::string> program_path;    // nullopt: the front end's default
  std::vector<std::string> args;              // the program's command line after argument 0
};

// The options that set them, for the option tables.
Option AnswersOption(Settings* settings);
Option SeedOption(Settings* settings);
Option MachineOption(Settings* settings);
Option BlasterOption(Settings* settings);
Option ProgramPathOption(Settings* settings, const std::string& default_help);
// The command line's words for the program.
OptionSetter ProgramArgument(Settings* settings);

// The one card chooser: --blaster, else BLASTER, else the default card; nullopt in *card
// for "none". False with one line naming the setting when the chosen one is malformed
// (an empty BLASTER too: DOS programs read it as no setting at all).
bool ChooseBlaster(const std::optional<std::string>& option,
                   const std::optional<std::string>& environment,
                   std::optional<pc::BlasterSettings>* card, std::string* error);

// The one machine-class lookup: nullptr with a message that lists the names when there is
// no class of that name.
const pc::MachineClass* FindMachine(std::string_view name, std::string* error);
// The machine classes, one a line with its description, for the usage texts.
std::string MachineList();

// What the options left open, from the environment: the machine class, argument 0
// (default_program_path when neither option nor environment names one) and the card; and
// the level of the wide loops (pc/simd.h). False with one line when a setting is bad.
bool CompleteSettings(const Environment& environment, const std::string& default_program_path,
                      Settings* settings, std::optional<pc::BlasterSettings>* card,
                      std::string* error);

}  // namespace host
