// What every run from a headless-style command line shares, in the terminal and in the web
// page: the machine's settings from the options, and the scripted keys.
#pragma once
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

// Presses each key at its moment and releases it kKeyHold later.
void ScheduleKeys(pc::Machine& machine, const std::vector<ScriptedKey>& keys);

}  // namespace host
