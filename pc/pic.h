// The 8259 interrupt controller (the first one, IRQ 0-7 on vectors 08h-0Fh).
#pragma once
#include <array>
#include <cstdint>

#include "pc/port_device.h"

namespace pc {

class Pic : public PortDevice {
 public:
  static constexpr uint8_t kVectorBase = 0x08;
  // As the BIOS leaves it: timer, keyboard, cascade and floppy enabled, the rest masked.
  static constexpr uint8_t kBootMask = 0xB8;

  void Raise(int line);  // an edge on the line
  // The highest-priority request that is unmasked and above every line in service, or -1.
  int Deliverable() const;
  // The processor takes the request: in service, no longer requested. Returns the vector.
  uint8_t Acknowledge(int line);

  uint8_t mask() const { return imr_; }
  uint8_t requests() const { return irr_; }
  uint8_t in_service() const { return isr_; }
  // Edges seen on each line since power-on, for inspection.
  uint32_t raised(int line) const { return raised_[line & 7]; }

  uint8_t In(uint16_t port, Time now, Time* stable_until) override;
  void Out(uint16_t port, uint8_t value, Time now) override;

 private:
  uint8_t irr_ = 0, isr_ = 0, imr_ = kBootMask;
  std::array<uint32_t, 8> raised_{};
  bool read_isr_ = false;
};

}  // namespace pc
