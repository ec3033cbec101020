/*
 * Free functions that forward interrupt state, BIOS video calls and delays to the machine that M()
 * returns.
 */
#include "pc/cpu.h"

#include "pc/bios.h"
#include "pc/machine.h"

namespace pc {

Isr GetIntVec(uint8_t vector) {
  return M().vector(vector);
}
void SetIntVec(uint8_t vector, Isr handler) {
  M().vector(vector) = handler;
}

void DisableInterrupts() {
  M().SetInterruptFlag(false);
}
void EnableInterrupts() {
  M().SetInterruptFlag(true);
}
bool InterruptsEnabled() {
  return M().interrupt_flag();
}

void Intr(uint8_t vector, Regs& regs) {
  // AX = 0013h has AH 00h, so mode 13h is set; other calls change nothing.
  if (vector == 0x10 && (regs.ax >> 8) == 0x00) bios::SetVideoMode(static_cast<uint8_t>(regs.ax));
}

void Spin(Time duration) {
  Machine& m = M();
  m.AdvanceTo(m.Now() + duration);
}

}  // namespace pc
