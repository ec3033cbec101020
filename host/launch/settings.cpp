/*
 * Gathers a run's settings in layers: the setters in the option builders write into a Settings
 * object, ReadEnvironment copies the variables, and CompleteSettings fills what the options left
 * open. A setter returns an empty string to accept its value and the refusal text otherwise.
 * CompleteSettings has to run after parsing, since it takes a null machine or an absent program
 * path to mean that no option was given. The Settings object must outlive the options that point
 * at it.
 */
#include "host/launch/settings.h"

#include <algorithm>
#include <cstdlib>

#include "host/launch/values.h"
#include "pc/simd.h"
#include "pc/visible_controls.h"

namespace host {

namespace {

// Copies the text, because getenv's pointer may not survive later changes to the environment. A
// variable set to nothing comes back as an empty string, distinct from nullopt, and its readers
// treat the two differently.
std::optional<std::string> Variable(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

std::vector<std::string> MachineNames() {
  std::vector<std::string> names;
  for (const pc::MachineClass& c : pc::MachineClasses()) names.emplace_back(c.name);
  return names;
}

}  // namespace

Environment ReadEnvironment() {
  Environment e;
  e.blaster = Variable("BLASTER");
  e.data_dir = Variable("VECBALLS_DATA_DIR");
  e.machine = Variable("VECBALLS_MACHINE");
  e.scale = Variable("VECBALLS_SCALE");
  e.simd = Variable("VECBALLS_SIMD");
  e.stats = Variable("VECBALLS_STATS");
  e.frame_log = Variable("VECBALLS_FRAME_LOG");
  e.lock = Variable("VECBALLS_LOCK");
  e.refresh_hz = Variable("VECBALLS_REFRESH_HZ");
  return e;
}

bool ReadSwitch(const char* name, const std::optional<std::string>& value, bool otherwise, bool* on,
                std::string* error) {
  // The match is exact: "01" or "yes" is refused, and *on then keeps its old value.
  if (!value || value->empty()) {
    *on = otherwise;
  } else if (*value == "0" || *value == "1") {
    *on = *value == "1";
  } else {
    *error = std::string(name) + " wants 0 or 1, not \"" + pc::VisibleControls(*value) + "\"";
    return false;
  }
  return true;
}

Option AnswersOption(Settings* s) {
  return {"answers", 'a', "TEXT",
          "the dialogue's input, lines separated by commas or \\n (default:\nstandard input)",
          [s](const std::string& value) {
            std::string lines = UnescapeAnswers(value);
            // A repeated option adds to the earlier answers instead of replacing them: n,y
            // followed by 7 gives the lines n, y and 7.
            s->answers = s->answers ? *s->answers + "\n" + lines : lines;
            return std::string();
          }};
}

Option SeedOption(Settings* s) {
  return {"seed", 's', "N", "fixed seed for the program's random generator (default: the clock)",
          [s](const std::string& value) {
            s->seed = ParseSeed(value);
            if (!s->seed) return "--seed wants a number from 0 to 4294967295, not " + value;
            return std::string();
          }};
}

Option MachineOption(Settings* s) {
  return {"machine",
          'm',
          "NAME",
          "the PC the program runs on: its processor and its cards' bus\n(default: "
          "VECBALLS_MACHINE, else " +
              std::string(pc::DefaultMachineClass().name) + "; see Machines below)",
          [s](const std::string& value) {
            std::string error;
            s->machine = FindMachine(value, &error);
            return error;
          },
          Completion::kWords,
          MachineNames()};
}

Option BlasterOption(Settings* s) {
  return {"blaster",
          'b',
          "SPEC",
          std::string("the card, as in \"") + pc::kDefaultBlaster +
              "\", or none (default: BLASTER, else\n\"" + pc::kDefaultBlaster + "\")",
          [s](const std::string& value) {
            // Stored unparsed; a malformed card is reported later, when CompleteSettings calls
            // ChooseBlaster.
            s->blaster = value;
            return std::string();
          },
          Completion::kWords,
          {"none"}};
}

Option ProgramPathOption(Settings* s, const std::string& default_help) {
  return {"program-path",
          0,
          "P",
          "argument 0 as the program sees it; the music is P with its last\nthree letters "
          "replaced by MOD (default: " +
              default_help + ")",
          [s](const std::string& value) {
            if (value.empty()) return std::string("--program-path needs a path");
            s->program_path = value;
            return std::string();
          },
          Completion::kFile};
}

OptionSetter ProgramArgument(Settings* s) {
  return [s](const std::string& word) {
    s->args.push_back(word);
    return std::string();
  };
}

bool ChooseBlaster(const std::optional<std::string>& option,
                   const std::optional<std::string>& environment,
                   std::optional<pc::BlasterSettings>* card, std::string* error) {
  std::string text = option ? *option : environment ? *environment : pc::kDefaultBlaster;
  std::string message;
  *card = pc::ParseBlaster(text, &message);
  // A null card alone is no failure: "none" gives one too, without a message, so only a message
  // marks the setting as malformed.
  if (!*card && !message.empty()) {
    *error = (option ? "--blaster: " : "BLASTER: ") + message;
    return false;
  }
  return true;
}

const pc::MachineClass* FindMachine(std::string_view name, std::string* error) {
  const pc::MachineClass* c = pc::FindMachineClass(name);
  if (!c) {
    *error = "unknown machine \"" + std::string(name) + "\"; the machines are " +
             pc::MachineClassNames();
  }
  return c;
}

std::string MachineList() {
  std::string text = "Machines:\n";
  for (const pc::MachineClass& c : pc::MachineClasses()) {
    std::string name(c.name);
    // Compares addresses, so the mark depends on DefaultMachineClass() returning an element of the
    // very list being walked.
    if (&c == &pc::DefaultMachineClass()) name += " (default)";
    // Pads to 22 columns but keeps at least two spaces before the description: a 5-letter name
    // becomes 22 wide, a 25-letter one 27.
    name.resize(std::max<size_t>(name.size() + 2, 22), ' ');
    text += "  " + name + std::string(c.description) + "\n";
  }
  return text;
}

bool CompleteSettings(const Environment& environment, const std::string& default_program_path,
                      Settings* settings, std::optional<pc::BlasterSettings>* card,
                      std::string* error) {
  // An empty VECBALLS_MACHINE counts as unset. A machine chosen by option wins without the
  // variable being looked up, so a bad name there goes unreported.
  if (!settings->machine && environment.machine && !environment.machine->empty()) {
    settings->machine = FindMachine(*environment.machine, error);
    if (!settings->machine) {
      *error = "VECBALLS_MACHINE: " + *error;
      return false;
    }
  }
  // An empty value is not skipped here, unlike the machine's; SetSimdLevel judges it.
  if (environment.simd && !pc::SetSimdLevel(*environment.simd, error)) {
    *error = "VECBALLS_SIMD=" + *error;
    return false;
  }
  if (!settings->program_path) settings->program_path = default_program_path;
  return ChooseBlaster(settings->blaster, environment.blaster, card, error);
}

}  // namespace host
