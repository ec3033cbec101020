#include "pc/memory.h"

#include "pc/machine.h"

namespace pc {

uint32_t peekd(uint16_t seg, uint16_t off) {
  uint16_t lo = peekw(seg, off);
  uint16_t hi = peekw(seg, static_cast<uint16_t>(off + 2));
  return lo | static_cast<uint32_t>(hi) << 16;
}

void poked(uint16_t seg, uint16_t off, uint32_t value) {
  pokew(seg, off, static_cast<uint16_t>(value));
  pokew(seg, static_cast<uint16_t>(off + 2), static_cast<uint16_t>(value >> 16));
}

uint32_t PollDword(uint16_t seg, uint16_t off) {
  Machine& m = M();
  m.Access(m.port_cost());
  // Nothing the loop can see changes before the next device event.
  Time next = m.NextEventTime();
  if (next != kNever) m.AdvanceTo(next);
  return peekd(seg, off);
}

}  // namespace pc
