// The Sound Blaster card: DSP, and on a Pro the mixer chip.
#pragma once
#include <cstdint>

#include "pc/blaster_settings.h"
#include "pc/ports.h"

namespace pc {

class Machine;

class SoundBlaster : public PortDevice {
 public:
  SoundBlaster(Machine& machine, const BlasterSettings& settings);
  const BlasterSettings& settings() const { return settings_; }
  uint8_t In(uint16_t port, Time now, Time* stable_until) override;
  void Out(uint16_t port, uint8_t value, Time now) override;

 private:
  Machine& machine_;
  BlasterSettings settings_;
};

}  // namespace pc
