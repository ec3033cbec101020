// The VGA adapter: sequencer, graphics controller, CRT controller, DAC, four 64 KB planes.
#pragma once
#include <cstdint>

#include "pc/ports.h"

namespace pc {

class Machine;

class Vga : public PortDevice {
 public:
  explicit Vga(Machine& machine);
  // A processor read of the A000h window at this offset: loads the four latches.
  uint8_t Read(uint16_t offset);
  void Write(uint16_t offset, uint8_t value);
  // Sets every register as the BIOS video service does for mode 13h or mode 03h.
  void SetBiosMode(uint8_t mode);

  uint8_t In(uint16_t port, Time now, Time* stable_until) override;
  void Out(uint16_t port, uint8_t value, Time now) override;

 private:
  Machine& machine_;
};

}  // namespace pc
