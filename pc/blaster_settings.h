// Where the modelled sound card sits and what it is, as the DOS BLASTER variable says it.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pc {

struct BlasterSettings {
  uint16_t base = 0x220;
  uint8_t irq = 7;
  uint8_t dma = 1;
  // 1 Sound Blaster 1.x (DSP 1.05), 3 Sound Blaster 2.0 (DSP 2.01), 2 and 4 Sound Blaster
  // Pro (DSP 3.02), 6 Sound Blaster 16 (DSP 4.05).
  uint8_t type = 4;
};

inline constexpr const char* kDefaultBlaster = "A220 I7 D1 T4";

// Parses a setting such as "A220 I7 D1 T4". "none" yields no card (nullopt with an empty
// error); a malformed setting yields nullopt and a message in *error.
std::optional<BlasterSettings> ParseBlaster(std::string_view text, std::string* error);

}  // namespace pc
