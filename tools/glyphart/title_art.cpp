#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "pictures.h"
#include "raster.h"

namespace glyphart {

namespace {

constexpr int kWidth = 309;
constexpr int kHeight = 64;
constexpr int kLastColumn = 303;
constexpr int kLastRow = 54;
// Extrusion down and to the right. One row deeper, the roll's trail copies on page 1 would
// carry a pixel of the logo's top row into the background (see CheckRollTrail).
constexpr int kDepth = 5;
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

// The intro rolls the logo up with run-length-coded latched copies (driver/intro.cpp,
// gfx/latch.cpp). On display page 1 (the odd steps k) the trail copy reads 39 rows above the
// picture area: trail mask row r reads picture row r - 39 - k and writes background area row
// r + 1 - k, the black rows above the bands. A logo pixel read there would stay on screen for
// the whole show, so no copy the record counts let through may read one.
void CheckRollTrail(const Picture& pic) {
  constexpr int kLeft = 5;  // the intro draws the logo at x = 5
  constexpr int kMaskRows = 56;
  constexpr int kLongestSkip = 250;
  constexpr int kLastStep = 190;
  const auto filled = [&](int x, int y) {
    return pic.Inside(x - kLeft, y) && pic.At(x - kLeft, y) != 0;
  };
  // The trail plane masks as gfx::BuildPlaneMasks makes them: the pixels of a bottom edge and
  // the empty pixels just below one.
  std::vector<uint8_t> mask(kMaskRows * 80, 0);
  for (int r = 0; r < kMaskRows; ++r) {
    for (int c = 0; c < 80; ++c) {
      for (int p = 0; p < 4; ++p) {
        const int x = 4 * c + p;
        if (filled(x, r) ? !filled(x, r + 1) : filled(x, r - 1)) {
          mask[static_cast<std::size_t>(r * 80 + c)] |= static_cast<uint8_t>(1 << p);
        }
      }
    }
  }
  // The coded records as gfx::RunLengthCode makes them: a mask byte (a lone empty one too),
  // or one skip over a run of two to kLongestSkip empty bytes.
  std::vector<int> records;        // mask positions of the records that copy something
  std::vector<std::size_t> index;  // records.size() before each coded record
  for (int k = 0; k < kMaskRows * 80;) {
    index.push_back(records.size());
    if (mask[static_cast<std::size_t>(k)] != 0) {
      records.push_back(k++);
      continue;
    }
    int n = 0;
    while (k + n < kMaskRows * 80 && n < kLongestSkip &&
           mask[static_cast<std::size_t>(k + n)] == 0) {
      ++n;
    }
    k += std::max(n, 1);
  }
  index.push_back(records.size());
  // Step k copies 50k records up to step 30, then 4480.
  for (int step = 1; step <= kLastStep; step += 2) {
    const std::size_t count =
        std::min(index.size() - 1, static_cast<std::size_t>(step <= 30 ? 50 * step : 4480));
    for (std::size_t i = 0; i < index[count]; ++i) {
      const int r = records[i] / 80;
      const int c = records[i] % 80;
      const int source_row = r - 39 - step;
      for (int p = 0; p < 4; ++p) {
        if ((mask[static_cast<std::size_t>(records[i])] >> p & 1) &&
            filled(4 * c + p, source_row)) {
          Fail("the roll would copy the title logo's pixel " + std::to_string(4 * c + p - kLeft) +
               "," + std::to_string(source_row) + " into the background at step " +
               std::to_string(step));
        }
      }
    }
  }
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
  CheckRollTrail(pic);
  return pic;
}

}  // namespace glyphart
