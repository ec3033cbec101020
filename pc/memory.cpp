#include "pc/memory.h"

#include "pc/machine.h"

namespace pc {

uint8_t peekb(uint16_t seg, uint16_t off) { return M().ReadByte(Linear(seg, off)); }
void pokeb(uint16_t seg, uint16_t off, uint8_t value) { M().WriteByte(Linear(seg, off), value); }

uint16_t peekw(uint16_t seg, uint16_t off) {
  Machine& m = M();
  return static_cast<uint16_t>(m.ReadByte(Linear(seg, off)) |
                               m.ReadByte(Linear(seg, static_cast<uint16_t>(off + 1))) << 8);
}

void pokew(uint16_t seg, uint16_t off, uint16_t value) {
  Machine& m = M();
  m.WriteByte(Linear(seg, off), static_cast<uint8_t>(value));
  m.WriteByte(Linear(seg, static_cast<uint16_t>(off + 1)), static_cast<uint8_t>(value >> 8));
}

uint32_t peekd(uint16_t seg, uint16_t off) {
  return peekw(seg, off) | static_cast<uint32_t>(peekw(seg, static_cast<uint16_t>(off + 2))) << 16;
}

void poked(uint16_t seg, uint16_t off, uint32_t value) {
  pokew(seg, off, static_cast<uint16_t>(value));
  pokew(seg, static_cast<uint16_t>(off + 2), static_cast<uint16_t>(value >> 16));
}

uint32_t PollDword(uint16_t seg, uint16_t off) {
  Machine& m = M();
  m.Access(kPortAccessCost);
  // Nothing the loop can see changes before the next device event.
  Time next = m.NextEventTime();
  if (next != kNever) m.AdvanceTo(next);
  return peekd(seg, off);
}

}  // namespace pc
