// Real-mode memory as the program reaches it: bytes, words and doublewords at seg:off (the
// addresses are pc/address.h's), and rep movsb. The byte and word accessors are inline:
// they are the program's hottest path.
#pragma once
#include <cstdint>

#include "pc/address.h"
#include "pc/machine_bus.h"

namespace pc {

[[gnu::always_inline]] inline uint8_t peekb(uint16_t seg, uint16_t off) {
  return MachineBus::CurrentBus().ReadByte(Linear(seg, off));
}
[[gnu::always_inline]] inline void pokeb(uint16_t seg, uint16_t off, uint8_t value) {
  MachineBus::CurrentBus().WriteAt(seg, off, value);
}
// Words are little-endian, the low byte first; the offset wraps inside the segment as on
// the 8086.
inline uint16_t peekw(uint16_t seg, uint16_t off) {
  MachineBus& bus = MachineBus::CurrentBus();
  uint8_t lo = bus.ReadByte(Linear(seg, off));
  uint8_t hi = bus.ReadByte(Linear(seg, static_cast<uint16_t>(off + 1)));
  return static_cast<uint16_t>(lo | hi << 8);
}
inline void pokew(uint16_t seg, uint16_t off, uint16_t value) {
  MachineBus& bus = MachineBus::CurrentBus();
  bus.WriteByte(Linear(seg, off), static_cast<uint8_t>(value));
  bus.WriteByte(Linear(seg, static_cast<uint16_t>(off + 1)), static_cast<uint8_t>(value >> 8));
}
// rep movsb: count bytes from ds:si to es:di, ascending, one read and one write each.
inline void RepMovsb(uint16_t ds, uint16_t si, uint16_t es, uint16_t di, uint16_t count) {
  MachineBus::CurrentBus().MoveString(ds, si, es, di, count);
}
uint32_t peekd(uint16_t seg, uint16_t off);
void poked(uint16_t seg, uint16_t off, uint32_t value);

// A read that a wait loop makes of memory an interrupt handler writes (the BIOS tick count):
// a delivery point for interrupts, and the clock moves on to the next device event.
uint32_t PollDword(uint16_t seg, uint16_t off);

}  // namespace pc
