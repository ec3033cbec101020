/*
 * Turns parsed options into a machine configuration and puts scripted key presses and releases on
 * the machine's schedule. Each press can first ask a KeyboardWatch about the interrupt vector, so
 * the warning is decided when the key falls, not when it is scheduled. The watch and the machine
 * must therefore outlive the scheduled callbacks.
 */
#include "host/launch/scripted_run.h"

namespace host {

pc::MachineConfig ScriptedConfig(const Settings& options, pc::ClockMode clock,
                                 std::string program_path,
                                 const std::optional<pc::BlasterSettings>& card) {
  pc::MachineConfig config;
  config.clock = clock;
  config.seed = options.seed;
  config.program_path = std::move(program_path);
  config.args = options.args;
  config.card = card;
  config.machine_class = options.machine;
  return config;
}

namespace {
// The keyboard controller's interrupt (IRQ 1).
constexpr uint8_t kKeyboardVector = 0x09;
}  // namespace

// The vector is sampled here, so the watch has to be built before the program installs its
// handler; otherwise that handler would count as the BIOS's.
KeyboardWatch::KeyboardWatch(pc::Machine& machine)
    : machine_(machine), bios_(machine.vector(kKeyboardVector)) {}

bool KeyboardWatch::Look() {
  const bool in_place = machine_.vector(kKeyboardVector) != bios_;
  was_in_place_ |= in_place;
  return in_place;
}

std::string KeyboardWatch::Unseen() {
  // Only earlier Look() calls tell a removed handler from one never installed; one that came and
  // went between looks reads as not yet in place.
  if (Look()) return {};
  return was_in_place_ ? "after the program removed its keyboard handler"
                       : "before the program's keyboard handler is in place";
}

void ScheduleKeys(pc::Machine& machine, const std::vector<ScriptedKey>& keys, KeyboardWatch* watch,
                  const Warn& warn) {
  pc::Keyboard& keyboard = machine.keyboard();
  for (const ScriptedKey& key : keys) {
    const uint8_t code = key.make_code;
    const pc::Time at = key.at;
    machine.Schedule(at, [&keyboard, code, at, watch, warn] {
      if (watch && warn) {
        if (const std::string why = watch->Unseen(); !why.empty()) {
          warn("warning: the scripted key " + KeyName(code) + " at virtual second " +
               SecondsText(at) + " comes " + why + "; the program never sees it");
        }
      }
      keyboard.Press(code);
    });
    machine.Schedule(at + kKeyHold, [&keyboard, code] { keyboard.Release(code); });
  }
}

}  // namespace host
