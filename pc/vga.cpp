#include "pc/vga.h"

#include "pc/machine.h"

namespace pc {

Vga::Vga(Machine& machine) : machine_(machine) {}
uint8_t Vga::Read(uint16_t) { return 0; }
void Vga::Write(uint16_t, uint8_t) {}
void Vga::SetBiosMode(uint8_t) {}
uint8_t Vga::In(uint16_t, Time, Time*) { return 0xFF; }
void Vga::Out(uint16_t, uint8_t, Time) {}

}  // namespace pc
