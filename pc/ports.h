// The port bus: byte and word in/out, as real-mode code reaches the hardware.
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

uint8_t inp(uint16_t port);
void outp(uint16_t port, uint8_t value);
// A word goes to two consecutive ports, low byte first: on an index/data pair the low byte
// selects the register and the high byte is its value.
uint16_t inpw(uint16_t port);
void outpw(uint16_t port, uint16_t value);

}  // namespace pc
