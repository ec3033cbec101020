// A device on the port bus.
#pragma once
#include <cstdint>

#include "pc/clock.h"

namespace pc {

// A device answering on some ports. `in` may say until when the value it returns cannot
// change (kNever when it only changes through the program's own accesses); a polling loop
// that reads the same value twice is then moved on to that moment.
class PortDevice {
 public:
  virtual ~PortDevice() = default;
  virtual uint8_t In(uint16_t port, Time now, Time* stable_until) = 0;
  virtual void Out(uint16_t port, uint8_t value, Time now) = 0;
};

}  // namespace pc
