#include <algorithm>

#include "pictures.h"
#include "raster.h"

namespace glyphart {

namespace {

constexpr int kWidth = 168;
constexpr int kHeight = 49;
constexpr int kLastColumn = 163;
constexpr int kLastRow = 39;
const char* const kWord = "Radical!";

}  // namespace

Picture MakeScriptPicture(const std::string& font_path) {
  // Strokes keep one pixel free all round for the outline.
  TextStyle style{font_path, 80, 0.12, 0.6, 0};
  Coverage cov;
  for (;; --style.pixel_size) {
    cov = RenderText(style, kWord);
    if (cov.width <= kLastColumn - 2 && cov.height <= kLastRow - 1) break;
  }
  const int ox = 2 + (kLastColumn - 2 - cov.width) / 2;
  const int oy = 1 + (kLastRow - 1 - cov.height) / 2;

  Picture pic(81, "ScriptPicture", kWidth, kHeight);
  Mask body(kWidth, kHeight);
  for (int y = 0; y < cov.height; ++y) {
    for (int x = 0; x < cov.width; ++x) {
      if (cov.At(x, y) < 110) continue;
      const int px = x + ox;
      const int py = y + oy;
      body.Set(px, py);
      // The yellow ramp from top to bottom, leaning with the letters, so the gold runs
      // down the strokes as the palette cycles.
      const int t = std::clamp(
          ((y * 4 + (cov.width - x) / 2) * 18) / (cov.height * 4 + cov.width / 2), 0, 18);
      pic.At(px, py) = static_cast<uint8_t>(121 + t);
    }
  }
  AddOutline(pic, body);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      if (pic.At(x, y) != 0 && (x < 1 || x > kLastColumn || y > kLastRow)) {
        Fail("script picture outside its bounds");
      }
    }
  }
  return pic;
}

}  // namespace glyphart
