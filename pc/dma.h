// The 8237 DMA controller (the first one, channels 0-3, with the page registers).
#pragma once
#include <cstdint>

#include "pc/ports.h"

namespace pc {

class Machine;

class Dma : public PortDevice {
 public:
  explicit Dma(Machine& machine);
  uint8_t In(uint16_t port, Time now, Time* stable_until) override;
  void Out(uint16_t port, uint8_t value, Time now) override;

 private:
  Machine& machine_;
};

}  // namespace pc
