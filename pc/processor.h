// The processor's own time. The program's routines say what work they did, in cycles of
// the plain 386 and 486 instruction timings of their code; the machine class turns the
// cycles into time at its processor's clock, and the clock moves on by that much. Bus
// accesses cost what the class's cards and bus take, on top (pc/machine_bus.h).
// docs/processor_time.md derives each routine's figures.
#pragma once
#include <cstdint>

#include "pc/machine_bus.h"
#include "pc/machine_class.h"

namespace pc {

// The current machine's processor does `count` units of `work`: the clock moves on by their
// time; events and interrupts that fall due within it run at their own moments. Inline: the
// program charges after nearly every routine.
[[gnu::always_inline]] inline void Charge(Cycles work, uint32_t count = 1) {
  MachineBus& bus = MachineBus::CurrentBus();
  bus.Spend(bus.processor().TimeFor(work, count));
}
// The current machine's work moves to routine group `group` (see Processor::EnterGroup).
inline void EnterChargeGroup(int group) {
  MachineBus& bus = MachineBus::CurrentBus();
  bus.processor().EnterGroup(group, bus.Now());
}

}  // namespace pc
