/*
 * Builds 256 colours in components of 0 to 63, then widens them to 8 bits. The ramps are filled
 * first, since the rotation moves finished entries, and scaling comes last. Clamping on entry lets
 * the ramp formulas run out of range.
 */
#include "palette.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace glyphart {

namespace {

struct Dac {
  int r, g, b;
};

int Clamp(int v) {
  return std::clamp(v, 0, 63);
}

void Set(std::array<Dac, 256>& p, int i, int r, int g, int b) {
  p[static_cast<std::size_t>(i)] = {Clamp(r), Clamp(g), Clamp(b)};
}

// Mode 1 moves every colour one index down, mode 0 one index up.
void Rotate(std::array<Dac, 256>& p, int first, int last, bool down) {
  auto b = p.begin() + first;
  auto e = p.begin() + last + 1;
  if (down) {
    std::rotate(b, b + 1, e);
  } else {
    std::rotate(b, e - 1, e);
  }
}

}  // namespace

Palette ShowPalette(int steps) {
  std::array<Dac, 256> p{};
  for (int i = 0; i <= 21; ++i) Set(p, 20 + i, 4 * i + 10, 3 * i, 2 * i - 10);
  // Replaces the last colour the loop above gave the ramp.
  Set(p, 41, 60, 60, 60);
  for (int i = 190; i <= 250; ++i) Set(p, i, 0, 0, i - 190);
  for (int i = 42; i <= 70; ++i) {
    const int g = static_cast<int>(std::lround(15 * std::sin(i * std::numbers::pi / 5))) + 20;
    Set(p, i, g, g, g);
  }
  for (int i = 1; i <= 20; ++i) {
    const int r = static_cast<int>(std::lround(15 * std::sin(i * std::numbers::pi / 10)));
    Set(p, 100 + i, r + 50, 0, 0);
    Set(p, 120 + i, r + 50, r + 40, 0);
    Set(p, 140 + i, 0, 0, r + 50);
    Set(p, 160 + i, 0, r + 35, 0);
  }
  Set(p, 10, 15, 10, 10);
  Set(p, 11, 25, 20, 20);
  Set(p, 12, 20, 10, 10);
  Set(p, 13, 35, 30, 30);
  Set(p, 16, 20, 20, 20);
  Set(p, 17, 40, 40, 40);
  Set(p, 18, 50, 50, 50);
  Set(p, 19, 30, 30, 30);
  for (int s = 0; s < steps; ++s) {
    // Entries 120 and 140 stay put, so the first two ramps repeat after 19 steps and the other two
    // after 20.
    Rotate(p, 101, 119, true);
    Rotate(p, 121, 139, false);
    Rotate(p, 141, 160, true);
    Rotate(p, 161, 180, false);
  }
  Palette out{};
  for (std::size_t i = 0; i < out.size(); ++i) {
    // Adding 31, half of 63, rounds to nearest: 20 becomes 81 and 63 becomes 255.
    const auto scale = [](int v) { return static_cast<uint8_t>((v * 255 + 31) / 63); };
    out[i] = {scale(p[i].r), scale(p[i].g), scale(p[i].b)};
  }
  return out;
}

}  // namespace glyphart
