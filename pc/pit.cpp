#include "pc/pit.h"

#include "pc/machine.h"

namespace pc {

Pit::Pit(Machine& machine) : machine_(machine) {}

void Pit::Start() { machine_.Schedule(TickTime(ticks_ + 1), [this] { Tick(); }); }

void Pit::Tick() {
  ++ticks_;
  // Re-armed from the time the tick was due, never from "now", so nothing drifts.
  machine_.Schedule(TickTime(ticks_ + 1), [this] { Tick(); });
  machine_.RaiseIrq(0);
}

}  // namespace pc
