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

void ScheduleKeys(pc::Machine& machine, const std::vector<ScriptedKey>& keys) {
  pc::Keyboard& keyboard = machine.keyboard();
  for (const ScriptedKey& key : keys) {
    uint8_t code = key.make_code;
    machine.Schedule(key.at, [&keyboard, code] { keyboard.Press(code); });
    machine.Schedule(key.at + kKeyHold, [&keyboard, code] { keyboard.Release(code); });
  }
}

}  // namespace host
