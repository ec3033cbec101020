// One shown picture as the VGA scans it out: 320x240 pixels of 0xRRGGBB.
#pragma once
#include <array>
#include <cstdint>

#include "pc/clock.h"

namespace pc {

struct Frame {
  static constexpr int kWidth = 320;
  static constexpr int kHeight = 240;
  std::array<uint32_t, kWidth * kHeight> pixels{};
  Time time = 0;        // the start of the vertical retrace that showed it
  uint64_t number = 0;  // frames shown since power-on (while the host looked)
};

}  // namespace pc
