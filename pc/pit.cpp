#include "pc/pit.h"

#include "pc/bios.h"
#include "pc/machine.h"

namespace pc {

Pit::Pit(Machine& machine) : machine_(machine) {}

void Pit::Start() {
  tick_.run = [](void* pit) { static_cast<Pit*>(pit)->Tick(); };
  tick_.device = this;
  // With the BIOS's own handler on its interrupt, a tick counts the time of day in the BIOS
  // data area and acknowledges the controller, nothing else: the sound card's chunks may go
  // on past it (unless someone watches the memory's reads).
  tick_.passable = [](const void* pit) {
    Machine& m = static_cast<const Pit*>(pit)->machine_;
    return m.vector(0x08) == bios::TimerInterrupt && !m.probes.on_read;
  };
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
