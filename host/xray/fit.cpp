#include "host/xray/fit.h"

#include <algorithm>
#include <array>
#include <vector>

namespace host::xray {

Fit FitView(int view_w, int view_h, int room_w, int room_h) {
  Fit f;
  view_w = std::max(view_w, 1);
  view_h = std::max(view_h, 1);
  room_w = std::max(room_w, 1);
  room_h = std::max(room_h, 1);
  f.scale = std::min(room_w / view_w, room_h / view_h);
  if (f.scale >= 1) {
    f.width = view_w * f.scale;
    f.height = view_h * f.scale;
    return f;
  }
  // The larger of the two shrinks that keep the view's shape, by the side that limits it.
  f.scale = 0;
  if (static_cast<int64_t>(room_w) * view_h <= static_cast<int64_t>(room_h) * view_w) {
    f.width = room_w;
    f.height = std::max(1, static_cast<int>(static_cast<int64_t>(view_h) * room_w / view_w));
  } else {
    f.height = room_h;
    f.width = std::max(1, static_cast<int>(static_cast<int64_t>(view_w) * room_h / view_h));
  }
  return f;
}

namespace {

// For each output index the three source indexes it covers from the first, and their shares
// in 1/256ths of the whole (adding up to 256): the view is made smaller by at most half
// here, so no output covers more than three sources. A source past the end is read as the
// last one, at a share of nothing.
constexpr int kTaps = 3;
struct Taps {
  std::vector<std::array<int, kTaps>> index;
  std::vector<std::array<uint16_t, kTaps>> share;
};

Taps Spread(int from, int to) {
  Taps t;
  // Source pixel k covers [k, k + 1); output pixel i covers [i * from / to, (i + 1) * from / to),
  // all in units of 1 / to.
  for (int i = 0; i < to; ++i) {
    const int64_t a = static_cast<int64_t>(i) * from, b = static_cast<int64_t>(i + 1) * from;
    const int k0 = static_cast<int>(a / to), k1 = static_cast<int>((b + to - 1) / to);
    std::array<int, kTaps> index{};
    std::array<uint16_t, kTaps> share{};
    int given = 0;
    for (int k = 0; k < kTaps; ++k) {
      index[k] = std::min(k0 + k, from - 1);
      if (k0 + k >= k1) continue;
      const int64_t lo = std::max<int64_t>(a, int64_t{k0 + k} * to);
      const int64_t hi = std::min<int64_t>(b, int64_t{k0 + k + 1} * to);
      // The rounding goes to the last share.
      share[k] = static_cast<uint16_t>(k0 + k == k1 - 1 ? 256 - given : (hi - lo) * 256 / from);
      given += share[k];
    }
    t.index.push_back(index);
    t.share.push_back(share);
  }
  return t;
}

// A picture's row as three planes of 8-bit channels in 16-bit words.
void Unpack(const uint32_t* row, int w, uint16_t* planes) {
  for (int x = 0; x < w; ++x) {
    planes[x] = static_cast<uint16_t>(row[x] >> 16 & 0xFF);
    planes[w + x] = static_cast<uint16_t>(row[x] >> 8 & 0xFF);
    planes[2 * w + x] = static_cast<uint16_t>(row[x] & 0xFF);
  }
}

}  // namespace

void DrawFitted(const Picture& picture, const Fit& fit, uint32_t* out, size_t stride) {
  const int w = picture.width(), h = picture.height();
  const uint32_t* src = picture.pixels().data();
  if (fit.scale >= 1) {
    const int s = fit.scale;
    for (int y = 0; y < h * s; ++y) {
      const uint32_t* row = src + static_cast<size_t>(y / s) * w;
      uint32_t* dst = out + static_cast<size_t>(y) * stride;
      for (int x = 0; x < w * s; ++x) dst[x] = row[x / s];
    }
    return;
  }
  if (fit.width * 2 < w || fit.height * 2 < h) {
    // Halved first, four pixels averaged into one, until the rest is half or less.
    Picture half((w + 1) / 2, (h + 1) / 2);
    for (int y = 0; y < half.height(); ++y) {
      for (int x = 0; x < half.width(); ++x) {
        uint32_t r = 0, g = 0, b = 0;
        for (int k = 0; k < 4; ++k) {
          const uint32_t c =
              picture.At(std::min(2 * x + k % 2, w - 1), std::min(2 * y + k / 2, h - 1));
          r += c >> 16 & 0xFF;
          g += c >> 8 & 0xFF;
          b += c & 0xFF;
        }
        half.Set(x, y, (r + 2) / 4 << 16 | (g + 2) / 4 << 8 | (b + 2) / 4);
      }
    }
    DrawFitted(half, fit, out, stride);
    return;
  }
  const Taps across = Spread(w, fit.width), down = Spread(h, fit.height);
  // Down first, three source rows at a time into one row of 8.8 sums (at most 255 x 256),
  // each source row unpacked once and kept while the rows after still need it; then across.
  const size_t n = static_cast<size_t>(w) * 3;
  constexpr int kKept = kTaps + 1;
  std::vector<uint16_t> kept(kKept * n);
  std::array<int, kKept> kept_row;
  kept_row.fill(-1);
  auto planes = [&](int y) -> const uint16_t* {
    uint16_t* p = kept.data() + static_cast<size_t>(y % kKept) * n;
    if (kept_row[y % kKept] != y) {
      kept_row[y % kKept] = y;
      Unpack(src + static_cast<size_t>(y) * w, w, p);
    }
    return p;
  };
  std::vector<uint16_t> column(n);
  for (int y = 0; y < fit.height; ++y) {
    const std::array<int, kTaps>& rows = down.index[y];
    const std::array<uint16_t, kTaps>& share = down.share[y];
    const uint16_t *r0 = planes(rows[0]), *r1 = planes(rows[1]), *r2 = planes(rows[2]);
    for (size_t i = 0; i < n; ++i) {
      column[i] = static_cast<uint16_t>(r0[i] * share[0] + r1[i] * share[1] + r2[i] * share[2]);
    }
    uint32_t* dst = out + static_cast<size_t>(y) * stride;
    for (int x = 0; x < fit.width; ++x) {
      const std::array<int, kTaps>& at = across.index[x];
      const std::array<uint16_t, kTaps>& part = across.share[x];
      uint32_t c = 0;
      for (int ch = 0; ch < 3; ++ch) {
        const uint16_t* plane = column.data() + static_cast<size_t>(ch) * w;
        // 8.8 by 0.8: 8.16, rounded.
        const uint32_t v = uint32_t{plane[at[0]]} * part[0] + uint32_t{plane[at[1]]} * part[1] +
                           uint32_t{plane[at[2]]} * part[2];
        c = c << 8 | std::min<uint32_t>(255, (v + 0x8000) >> 16);
      }
      dst[x] = c;
    }
  }
}

}  // namespace host::xray
