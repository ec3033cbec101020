// The processor's side of interrupts: the vector table, the interrupt flag, software
// interrupts into the BIOS, and a calibrated delay.
#pragma once
#include <cstdint>

#include "pc/clock.h"

namespace pc {

// An interrupt service routine. nullptr is the nil vector.
using Isr = void (*)();

Isr GetIntVec(uint8_t vector);
void SetIntVec(uint8_t vector, Isr handler);

void DisableInterrupts();  // CLI
void EnableInterrupts();   // STI
bool InterruptsEnabled();

struct Regs {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
};
// Software interrupt: 10h reaches the BIOS video service.
void Intr(uint8_t vector, Regs& regs);

// Lets virtual time pass without touching the bus, as a timed delay loop would.
void Spin(Time duration);

}  // namespace pc
