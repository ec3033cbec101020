/*
 * Forwards port accesses to the current machine, words as two byte accesses: outpw(0x3C4, 0x0F02)
 * sends 02h to 3C4h, then 0Fh to 3C5h.
 */
#include "pc/ports.h"

#include "pc/machine.h"

namespace pc {

uint8_t inp(uint16_t port) { return M().In(port); }
void outp(uint16_t port, uint8_t value) { M().Out(port, value); }

uint16_t inpw(uint16_t port) {
  Machine& m = M();
  // Separate statements fix the read order; operands of | have none.
  uint8_t lo = m.In(port);
  uint8_t hi = m.In(static_cast<uint16_t>(port + 1));
  return static_cast<uint16_t>(lo | hi << 8);
}

void outpw(uint16_t port, uint16_t value) {
  Machine& m = M();
  m.Out(port, static_cast<uint8_t>(value));
  m.Out(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
}

}  // namespace pc
