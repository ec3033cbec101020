#include "pc/pit.h"

#include "pc/machine.h"

namespace pc {

Pit::Pit(Machine& machine) : machine_(machine) {}

void Pit::Start() {
  tick_.run = [](void* pit) { static_cast<Pit*>(pit)->Tick(); };
  tick_.device = this;
  machine_.AddDeviceEvent(&tick_);
  machine_.Arm(tick_, TickTime(ticks_ + 1));
}

void Pit::Tick() {
  ++ticks_;
  // Re-armed from the time the tick was due, never from "now", so nothing drifts.
  machine_.Arm(tick_, TickTime(ticks_ + 1));
  machine_.RaiseIrq(0);
}

}  // namespace pc
