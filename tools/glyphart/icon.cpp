#include "icon.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "host/capture/png_writer.h"
#include "palette.h"
#include "picture.h"

namespace glyphart {

namespace {

constexpr int kRampFirst = 20;  // the darkest shade of the ball ramp
constexpr int kRampLast = 41;   // its highlight
constexpr int kSubsamples = 4;  // per pixel side, for the edge's coverage

// The ramp entry the ball shows where its surface faces (nx, ny, nz): a diffuse light from
// the upper left and in front, as the show's ball pictures are shaded.
int Shade(double nx, double ny, double nz) {
  const double lx = -0.45, ly = -0.5, lz = 0.74;
  const double norm = std::sqrt(lx * lx + ly * ly + lz * lz);
  const double light = std::max(0.0, (nx * lx + ny * ly + nz * lz) / norm);
  const int steps = kRampLast - kRampFirst;
  return kRampFirst +
         std::clamp(static_cast<int>(std::lround(std::pow(light, 1.6) * steps)), 0, steps);
}

}  // namespace

void WriteBallIcon(const std::string& path, int size) {
  const Palette pal = ShowPalette(0);
  // A small margin, as icon themes leave around round shapes.
  const double radius = size * 0.46;
  const double centre = size / 2.0;
  std::vector<uint32_t> argb(static_cast<std::size_t>(size) * size, 0);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      double r = 0, g = 0, b = 0;
      int inside = 0;
      for (int sy = 0; sy < kSubsamples; ++sy) {
        for (int sx = 0; sx < kSubsamples; ++sx) {
          const double nx = (x + (sx + 0.5) / kSubsamples - centre) / radius;
          const double ny = (y + (sy + 0.5) / kSubsamples - centre) / radius;
          const double rr = nx * nx + ny * ny;
          if (rr > 1) continue;
          const Rgb c = pal[static_cast<std::size_t>(Shade(nx, ny, std::sqrt(1 - rr)))];
          r += c.r;
          g += c.g;
          b += c.b;
          ++inside;
        }
      }
      if (inside == 0) continue;
      const auto channel = [inside](double sum) {
        return static_cast<uint32_t>(std::lround(sum / inside));
      };
      const auto alpha = static_cast<uint32_t>(inside * 255 / (kSubsamples * kSubsamples));
      argb[static_cast<std::size_t>(y) * size + x] =
          alpha << 24 | channel(r) << 16 | channel(g) << 8 | channel(b);
    }
  }
  std::string error;
  if (!host::WriteAlphaPng(path, size, size, argb.data(), &error)) Fail(error);
}

}  // namespace glyphart
