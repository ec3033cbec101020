// The system timer, channel 0 in its standard programming: 1193182 / 65536 Hz on IRQ 0.
#pragma once
#include <cstdint>

#include "pc/clock.h"
#include "pc/device_event.h"

namespace pc {

class Machine;

class Pit {
 public:
  static constexpr int64_t kInputHz = 1193182;
  static constexpr int64_t kDivisor = 65536;

  explicit Pit(Machine& machine);
  // The armed event keeps this object's address, so the Pit must not move or die afterwards.
  void Start();
  uint64_t ticks() const { return ticks_; }
  static Time TickTime(uint64_t n) {
    uint64_t clocks = n * kDivisor;
    // Whole seconds come off first because clocks * 1000000000 would overflow 64 bits after about
    // 4.3 hours. Tick 1: 65536 clocks, 54925401 ns, rounded down.
    uint64_t whole = clocks / kInputHz, rest = clocks % kInputHz;
    return static_cast<Time>(whole * 1000000000 + rest * 1000000000 / kInputHz);
  }

 private:
  void Tick();
  Machine& machine_;
  uint64_t ticks_ = 0;
  DeviceEvent tick_;
};

}  // namespace pc
