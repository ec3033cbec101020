/*
 * Composes a page of palette indices and turns the chosen rows into an enlarged PNG. The upper 240
 * rows imitate the show's screen; the glyph sheet and sample lines fill the rest. Drawing order
 * counts: later pictures cover earlier ones, and the mirrored rows copy what is already on the
 * canvas. Colours are looked up only at the end, so the ramp steps change no drawing.
 */
#include "preview.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "host/capture/png_writer.h"
#include "palette.h"

namespace glyphart {

namespace {

constexpr int kW = 320;
constexpr int kScreenH = 240;
constexpr int kH = kScreenH + 200;

struct Canvas {
  std::vector<uint8_t> px = std::vector<uint8_t>(static_cast<std::size_t>(kW * kH), 0);
  // Clipping here lets Draw place pictures partly off the canvas.
  void Put(int x, int y, uint8_t c) {
    if (x >= 0 && y >= 0 && x < kW && y < kH) px[static_cast<std::size_t>(y * kW + x)] = c;
  }
  void Draw(int x, int y, const Picture& pic) {
    for (int cy = 0; cy < pic.height; ++cy) {
      for (int cx = 0; cx < pic.width; ++cx) {
        if (pic.At(cx, cy) != 0) Put(x + cx, y + cy, pic.At(cx, cy));
      }
    }
  }
};

// Letters, digits and signs map to glyph numbers: 'A' to 3, 'a' to 29, '0' to 55 and ':' to 66.
// Anything else gives 0, which Type treats as a blank.
int GlyphOf(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A' + 3;
  if (c >= 'a' && c <= 'z') return c - 'a' + 29;
  if (c >= '0' && c <= '9') return c - '0' + 55;
  const std::string_view punct = ":;,.#()!?'&/@%-";
  const auto i = punct.find(static_cast<char>(c));
  return i == std::string_view::npos ? 0 : static_cast<int>(i) + 66;
}

// Typed the way the text line types: a blank advances 10, a glyph its width less one.
void Type(Canvas& cv, const std::vector<Picture>& font, int x, int y, std::string_view s) {
  for (const char c : s) {
    const int g = GlyphOf(static_cast<unsigned char>(c));
    if (g == 0) {
      x += 10;
      continue;
    }
    // The list begins with glyph 3, hence the offset: 'a' is glyph 29 and sits at index 26.
    const Picture& pic = font[static_cast<std::size_t>(g - 3)];
    cv.Draw(x, y, pic);
    x += pic.width - 1;
  }
}

// The background as the intro paints it, seen from page row 40 down.
uint8_t Band(int page_row) {
  // The index climbs from 191 to 219 over rows 50 to 78, then falls from 219 to 192 by row 106.
  if (page_row >= 50 && page_row <= 78) return static_cast<uint8_t>(page_row + 141);
  if (page_row >= 79 && page_row <= 106) return static_cast<uint8_t>(298 - page_row);
  if (page_row >= 140 && page_row <= 240) return static_cast<uint8_t>((page_row - 140) / 2 + 190);
  return 0;
}

}  // namespace

void WritePreview(const std::string& path, const Picture& title, const std::vector<Picture>& font,
                  int scale, int first_row, int rows, int steps) {
  Canvas cv;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < kW; ++x) cv.Put(x, y, Band(y + 40));
  }
  cv.Draw(5, 10, title);
  cv.Draw(80, 100, font.back());
  Type(cv, font, 4, 184, "    Isn't it nice, is it?");
  // The mirrored band below the split line: the picture above it, upside down.
  for (int y = 200; y < kScreenH; ++y) {
    for (int x = 0; x < kW; ++x) {
      // Row 200 copies row 199 and row 239 copies row 160, so no source row is itself a mirrored
      // one.
      cv.Put(x, y, cv.px[static_cast<std::size_t>((399 - y) * kW + x)]);
    }
  }
  // The glyph sheet on black, then sample lines over a band colour.
  int x = 2, y = kScreenH + 4;
  for (std::size_t i = 0; i + 1 < font.size(); ++i) {
    if (x + font[i].width > kW) {
      x = 2;
      y += 20;
    }
    cv.Draw(x, y, font[i]);
    x += font[i].width - 2;
  }
  y += 24;
  for (int yy = y; yy < kH; ++yy) {
    // Each index covers three rows, starting from 200 at the top of the sample area.
    for (int xx = 0; xx < kW; ++xx) cv.Put(xx, yy, static_cast<uint8_t>(200 + (yy - y) / 3));
  }
  Type(cv, font, 4, y + 2, "The quick brown fox jumps");
  Type(cv, font, 4, y + 22, "over the lazy dog. (100%!)");
  Type(cv, font, 4, y + 42, "#1 Q&A: who's @ 23:59; ok?");
  Type(cv, font, 4, y + 62, "JUST TO MENTION THAT/0-9");

  const Palette pal = ShowPalette(steps);
  // Clamping keeps at least one row and never reads past the canvas: first row 430 with 1000 rows
  // gives 10.
  const int top = std::clamp(first_row, 0, kH - 1);
  const int height = std::clamp(rows, 1, kH - top);
  const auto w = static_cast<unsigned>(kW * scale);
  const auto h = static_cast<unsigned>(height * scale);
  std::vector<uint32_t> rgb(static_cast<std::size_t>(w) * h);
  for (unsigned py = 0; py < h; ++py) {
    for (unsigned px = 0; px < w; ++px) {
      // Dividing by scale repeats each canvas pixel as a square block; at scale 3, output rows 0
      // to 2 all show row top. Scale must therefore be at least 1.
      const unsigned cy = py / static_cast<unsigned>(scale) + static_cast<unsigned>(top);
      const Rgb c = pal[cv.px[cy * kW + px / static_cast<unsigned>(scale)]];
      rgb[static_cast<std::size_t>(py) * w + px] =
          static_cast<uint32_t>(c.r) << 16 | static_cast<uint32_t>(c.g) << 8 | c.b;
    }
  }
  std::string error;
  if (!host::WritePng(path, static_cast<int>(w), static_cast<int>(h), rgb.data(), &error)) {
    Fail(error);
  }
}

}  // namespace glyphart
