// The 8259 interrupt controller (the first one, IRQ 0-7 on vectors 08h-0Fh).
#pragma once
#include <array>
#include <bit>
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
  // Asked after every event: inline, and at once when nothing is requested.
  int Deliverable() const {
    const auto pending = static_cast<uint8_t>(irr_ & ~imr_);
    if (pending == 0) [[likely]]
      return -1;
    // Line 0 has the highest priority; a line in service blocks itself and every line below.
    const int first = std::countr_zero(static_cast<unsigned>(pending | isr_));
    return (isr_ >> first) & 1 ? -1 : first;
  }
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
