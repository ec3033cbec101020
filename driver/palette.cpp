#include "driver/palette.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <numbers>

#include "gfx/modex.h"
#include "pc/port_names.h"
#include "pc/ports.h"
#include "pc/processor.h"

namespace driver {

uint8_t ShadowPalette[256][3];
uint8_t TargetPalette[256][3];

namespace {

// Processor cycles (docs/processor_time.md): a rotation's set-up and per entry its three
// bytes moved and its upload loop (the port writes are the bus's time); per component of a
// fade its test, step and loop.
constexpr pc::Cycles kRotateCall = {40, 20};
constexpr pc::Cycles kRotateEntry = {60, 45};
constexpr pc::Cycles kFadeComponent = {26, 13};
constexpr int kFadeInComponents = 3 * (kBackgroundBands.last - kBackgroundBands.first + 1);
constexpr int kFadeOutComponents = 3 * 255;

uint8_t Clamp63(int16_t v) {
  return static_cast<uint8_t>(std::clamp<int16_t>(v, 0, 63));
}

// Rounded to nearest, halves away from zero; no value used lies near a half.
int16_t RoundedSine(double amplitude, double angle) {
  return static_cast<int16_t>(std::lround(amplitude * std::sin(angle)));
}

}  // namespace

void RotatePalette(uint8_t first, uint8_t last, uint8_t mode) {
  if (last < first) return;  // not a range; nothing to move or upload
  pc::Charge(kRotateCall + kRotateEntry * static_cast<uint32_t>(last - first + 1));
  uint8_t* p = ShadowPalette[0];
  std::size_t count = 3u * (last - first);
  uint8_t saved[3];
  if (mode == 1) {
    std::memcpy(saved, p + 3 * first, 3);
    std::memmove(p + 3 * first, p + 3 * (first + 1), count);
    std::memcpy(p + 3 * last, saved, 3);
  } else if (mode == 0) {
    std::memcpy(saved, p + 3 * last, 3);
    std::memmove(p + 3 * (first + 1), p + 3 * first, count);
    std::memcpy(p + 3 * first, saved, 3);
  }
  pc::outp(pc::ports::kDacWriteIndex, first);
  pc::RepOutsb(pc::ports::kDacData, p + 3 * first, 3u * (last - first + 1));
}

void SetTargetEntry(int16_t index, int16_t red, int16_t green, int16_t blue) {
  auto n = static_cast<uint8_t>(index);
  ShadowPalette[n][0] = ShadowPalette[n][1] = ShadowPalette[n][2] = 0;
  TargetPalette[n][0] = Clamp63(red);
  TargetPalette[n][1] = Clamp63(green);
  TargetPalette[n][2] = Clamp63(blue);
}

void SetPaletteEntry(int16_t index, int16_t red, int16_t green, int16_t blue) {
  auto n = static_cast<uint8_t>(index);
  uint8_t* e = ShadowPalette[n];
  e[0] = Clamp63(red);
  e[1] = Clamp63(green);
  e[2] = Clamp63(blue);
  gfx::SetDacEntry(n, e[0], e[1], e[2]);
}

void BuildPalette() {
  std::memset(ShadowPalette, 0, sizeof ShadowPalette);
  // The first formation's ball ramp and its highlight.
  for (int16_t i = 0; i <= 21; ++i) {
    SetPaletteEntry(static_cast<int16_t>(20 + i), static_cast<int16_t>(4 * i + 10),
                    static_cast<int16_t>(3 * i), static_cast<int16_t>(2 * i - 10));
  }
  SetPaletteEntry(41, 60, 60, 60);
  // Background bands, faded in from black by the intro.
  for (int16_t i = 190; i <= 250; ++i) SetTargetEntry(i, 0, 0, static_cast<int16_t>(i - 190));
  // Grey levels of the title logo, period 10.
  for (int16_t i = 42; i <= 70; ++i) {
    auto g = static_cast<int16_t>(RoundedSine(15.0, i * std::numbers::pi / 5.0) + 20);
    SetPaletteEntry(i, g, g, g);
  }
  // The four cycling ramps: red, yellow, blue, green.
  for (int16_t i = 1; i <= 20; ++i) {
    int16_t r = RoundedSine(15.0, i * std::numbers::pi / 10.0);
    auto at = [i](int base) { return static_cast<int16_t>(base + i); };
    auto plus = [r](int v) { return static_cast<int16_t>(r + v); };
    SetPaletteEntry(at(100), plus(50), 0, 0);
    SetPaletteEntry(at(120), plus(50), plus(40), 0);
    SetPaletteEntry(at(140), 0, 0, plus(50));
    SetPaletteEntry(at(160), 0, plus(35), 0);
  }
  // Outlines and fixed greys.
  SetPaletteEntry(10, 15, 10, 10);
  SetPaletteEntry(11, 25, 20, 20);
  SetPaletteEntry(12, 20, 10, 10);
  SetPaletteEntry(13, 35, 30, 30);
  SetPaletteEntry(16, 20, 20, 20);
  SetPaletteEntry(17, 40, 40, 40);
  SetPaletteEntry(18, 50, 50, 50);
  SetPaletteEntry(19, 30, 30, 30);
}

int FadeInBackground() {
  int passes = 0;
  bool changed;
  do {
    changed = false;
    gfx::WaitRetrace();
    RotatePalette(kBackgroundBands.first, kBackgroundBands.last, 2);
    ++passes;
    pc::Charge(kFadeComponent, kFadeInComponents);
    for (int i = kBackgroundBands.first; i <= kBackgroundBands.last; ++i) {
      for (int c = 0; c < 3; ++c) {
        if (TargetPalette[i][c] > ShadowPalette[i][c]) {
          ++ShadowPalette[i][c];
          changed = true;
        }
      }
    }
  } while (changed);
  return passes;
}

void PaletteStep(bool ending_active) {
  // Entries 120 and 140 stay in place; 160 and 180 take part.
  RotatePalette(kRedRamp.first, kRedRamp.last, 1);
  RotatePalette(kYellowRamp.first, kYellowRamp.last, 0);
  RotatePalette(kBlueRamp.first, kBlueRamp.last, 1);
  RotatePalette(kGreenRamp.first, kGreenRamp.last, 0);
  if (ending_active) {
    // With the rotated ranges these cover every colour the pictures use.
    RotatePalette(kBallColours.first, kBallColours.last, 2);
    RotatePalette(kLogoGreys.first, kLogoGreys.last, 2);
    RotatePalette(kBackgroundBands.first, kBackgroundBands.last, 2);
    RotatePalette(120, 120, 2);
    RotatePalette(140, 140, 2);
    RotatePalette(160, 160, 2);
  }
}

bool FadeOutPass() {
  pc::Charge(kFadeComponent, kFadeOutComponents);
  bool any = false;
  for (int i = 1; i <= 255; ++i) {
    for (uint8_t& component : ShadowPalette[i]) {
      if (component > 0) {
        --component;
        any = true;
      }
    }
  }
  return any;
}

void ResetPaletteState() {
  std::memset(ShadowPalette, 0, sizeof ShadowPalette);
  std::memset(TargetPalette, 0, sizeof TargetPalette);
}

}  // namespace driver
