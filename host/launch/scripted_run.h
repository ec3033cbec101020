// What every run from a headless-style command line shares, in the terminal and in the web
// page: the machine's settings from the options, and the scripted keys.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/launch/options.h"
#include "host/launch/settings.h"
#include "pc/blaster_settings.h"
#include "pc/machine.h"

namespace host {

// How long a scripted key stays down.
inline constexpr pc::Time kKeyHold = pc::Milliseconds(50);

// The one way a front end builds the machine: the settings' seed, program command line and
// machine class, with the given clock, argument 0 and card.
pc::MachineConfig ScriptedConfig(const Settings& settings, pc::ClockMode clock,
                                 std::string program_path,
                                 const std::optional<pc::BlasterSettings>& card);

// Whether the program's own keyboard handler is in place: the keyboard's interrupt vector is
// no longer the one the machine started with (the BIOS's, which only fills a buffer the
// program never reads). Look() from the run's polls too, so that a key after the handler is
// removed is told from one before it was installed.
class KeyboardWatch {
 public:
  explicit KeyboardWatch(pc::Machine& machine);
  bool Look();
  // Why a key now goes unseen ("before the program's keyboard handler is in place", ...);
  // empty while the handler is in place.
  std::string Unseen();

 private:
  pc::Machine& machine_;
  pc::Isr bios_;
  bool was_in_place_ = false;
};

// One warning line, without the program's name.
using Warn = std::function<void(const std::string& line)>;

// Presses each key at its moment and releases it kKeyHold later. With a watch, a key that
// falls where the program cannot see it is still pressed, with one warning naming the key
// and the moment.
void ScheduleKeys(pc::Machine& machine, const std::vector<ScriptedKey>& keys,
                  KeyboardWatch* watch = nullptr, const Warn& warn = {});

}  // namespace host
