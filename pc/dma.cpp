#include "pc/dma.h"

#include "pc/machine.h"

namespace pc {

Dma::Dma(Machine& machine) : machine_(machine) {}
uint8_t Dma::In(uint16_t, Time, Time*) { return 0xFF; }
void Dma::Out(uint16_t, uint8_t, Time) {}

}  // namespace pc
