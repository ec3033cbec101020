// The port bus: byte and word in/out, as real-mode code reaches the hardware. The writes are
// inline: the program's drawing sets a VGA register before nearly every run of stores.
#pragma once
#include <cstdint>

#include "pc/machine_bus.h"
#include "pc/port_device.h"

namespace pc {

inline uint8_t inp(uint16_t port) {
  return MachineBus::CurrentBus().In(port);
}
[[gnu::always_inline]] inline void outp(uint16_t port, uint8_t value) {
  MachineBus::CurrentBus().Out(port, value);
}
// A word goes to two consecutive ports, low byte first: on an index/data pair the low byte
// selects the register and the high byte is its value.
inline uint16_t inpw(uint16_t port) {
  MachineBus& bus = MachineBus::CurrentBus();
  const uint8_t lo = bus.In(port);
  const uint8_t hi = bus.In(static_cast<uint16_t>(port + 1));
  return static_cast<uint16_t>(lo | hi << 8);
}
[[gnu::always_inline]] inline void outpw(uint16_t port, uint16_t value) {
  MachineBus::CurrentBus().OutWord(port, value);
}

// rep outsb: count bytes from the program's data to one port, in order, each its own
// access as outp makes it.
inline void RepOutsb(uint16_t port, const uint8_t* bytes, uint32_t count) {
  MachineBus::CurrentBus().OutString(port, bytes, count);
}

}  // namespace pc
