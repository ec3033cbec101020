#include <algorithm>

#include "pictures.h"
#include "raster.h"

namespace glyphart {

namespace {

constexpr int kWidth = 309;
constexpr int kHeight = 64;
constexpr int kLastColumn = 303;
constexpr int kLastRow = 54;
constexpr int kDepth = 6;  // extrusion down and to the right
const char* const kTitle = "VECBALLS";

// Grey levels repeat every 10 entries: 7/8 darkest, 2/3 brightest.
constexpr uint8_t kGreyBright = 52;
constexpr uint8_t kGreyDark = 57;

Mask Threshold(const Coverage& cov, int ox, int oy) {
  Mask m(kWidth, kHeight);
  for (int y = 0; y < cov.height; ++y) {
    for (int x = 0; x < cov.width; ++x) {
      if (cov.At(x, y) >= 128) m.Set(x + ox, y + oy);
    }
  }
  return m;
}

Mask Dilate(const Mask& m) {
  Mask out(m.width, m.height);
  for (int y = 0; y < m.height; ++y) {
    for (int x = 0; x < m.width; ++x) {
      out.Set(
          x, y,
          m.Get(x, y) || m.Get(x - 1, y) || m.Get(x + 1, y) || m.Get(x, y - 1) || m.Get(x, y + 1));
    }
  }
  return out;
}

}  // namespace

Picture MakeTitleLogo(const std::string& font_path) {
  // The largest size whose letters, rim and extrusion fit the picture's bounds.
  TextStyle style{font_path, 90, 0.22, 0.0, 1};
  Coverage cov;
  for (;; --style.pixel_size) {
    cov = RenderText(style, kTitle);
    if (cov.width + 2 + kDepth <= kLastColumn && cov.height + 2 + kDepth <= kLastRow + 1) break;
  }
  const int ox = 2 + (kLastColumn - 1 - (cov.width + 1 + kDepth)) / 2;
  const int oy = 1;
  const Mask face = Threshold(cov, ox, oy);
  const Mask rim = Dilate(face);
  const int top = oy;
  const int bottom = oy + cov.height - 1;

  Picture pic(1, "TitleLogo", kWidth, kHeight);
  // Extrusion: the red ramp, deeper layers further along the ramp so it glows as it cycles.
  for (int d = kDepth; d >= 1; --d) {
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        if (!rim.Get(x - d, y - d)) continue;
        pic.At(x, y) = static_cast<uint8_t>(103 + (y * 15) / kLastRow);
      }
    }
  }
  // Rim: the yellow ramp, running along the letters.
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      if (rim.Get(x, y) && !face.Get(x, y)) {
        pic.At(x, y) = static_cast<uint8_t>(122 + ((x + y) / 3) % 17);
      }
    }
  }
  // Face: chrome bands down the letters, lit from the upper left.
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      if (!face.Get(x, y)) continue;
      uint8_t c = static_cast<uint8_t>(42 + (y - top) * 20 / std::max(1, bottom - top));
      if (!face.Get(x - 1, y - 1) || !face.Get(x, y - 1)) {
        c = kGreyBright;
      } else if (!face.Get(x + 1, y + 1) || !face.Get(x, y + 1)) {
        c = kGreyDark;
      }
      pic.At(x, y) = c;
    }
  }
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      if (pic.At(x, y) != 0 && (x < 1 || x > kLastColumn || y > kLastRow)) {
        Fail("title logo outside its bounds");
      }
    }
  }
  return pic;
}

}  // namespace glyphart
