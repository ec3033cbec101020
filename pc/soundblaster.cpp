#include "pc/soundblaster.h"

#include "pc/machine.h"

namespace pc {

SoundBlaster::SoundBlaster(Machine& machine, const BlasterSettings& settings)
    : machine_(machine), settings_(settings) {}
uint8_t SoundBlaster::In(uint16_t, Time, Time*) { return 0xFF; }
void SoundBlaster::Out(uint16_t, uint8_t, Time) {}

std::optional<BlasterSettings> ParseBlaster(std::string_view, std::string* error) {
  if (error) *error = "not implemented";
  return BlasterSettings{};
}

}  // namespace pc
