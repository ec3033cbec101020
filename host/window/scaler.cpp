#include "host/window/scaler.h"

#include <algorithm>
#include <cstring>

namespace host {

Placement Place(int width, int height) {
  Placement p;
  p.scale = std::max(1, std::min(width / pc::Frame::kWidth, height / pc::Frame::kHeight));
  p.x = std::max(0, (width - pc::Frame::kWidth * p.scale) / 2);
  p.y = std::max(0, (height - pc::Frame::kHeight * p.scale) / 2);
  p.width = std::max(0, std::min(pc::Frame::kWidth * p.scale, width - p.x));
  p.height = std::max(0, std::min(pc::Frame::kHeight * p.scale, height - p.y));
  return p;
}

namespace {

uint32_t* Row(const Target& t, int y) {
  return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(t.pixels) +
                                     static_cast<size_t>(y) * t.pitch);
}

void FillBlack(const Target& t, int x0, int y0, int x1, int y1) {
  for (int y = y0; y < y1; ++y) std::fill(Row(t, y) + x0, Row(t, y) + x1, 0u);
}

// One row widened S times: `count` whole source pixels, then `tail` copies of the next.
template <int S>
void Widen(const uint32_t* src, uint32_t* dst, int count, int tail) {
  for (int i = 0; i < count; ++i) {
    for (int k = 0; k < S; ++k) dst[i * S + k] = src[i];
  }
  for (int k = 0; k < tail; ++k) dst[count * S + k] = src[count];
}

void WidenAny(const uint32_t* src, uint32_t* dst, int s, int count, int tail) {
  switch (s) {
    case 2:
      return Widen<2>(src, dst, count, tail);
    case 3:
      return Widen<3>(src, dst, count, tail);
    case 4:
      return Widen<4>(src, dst, count, tail);
    default:
      for (int i = 0; i < count; ++i) std::fill(dst + i * s, dst + (i + 1) * s, src[i]);
      if (tail > 0) std::fill(dst + count * s, dst + count * s + tail, src[count]);
  }
}

}  // namespace

void FillBorders(const Target& t) {
  const Placement p = Place(t.width, t.height);
  FillBlack(t, 0, 0, t.width, p.y);
  FillBlack(t, 0, p.y + p.height, t.width, t.height);
  FillBlack(t, 0, p.y, p.x, p.y + p.height);
  FillBlack(t, p.x + p.width, p.y, t.width, p.y + p.height);
}

void ScaleRows(const pc::Frame& frame, const Target& t, int first, int end) {
  const Placement p = Place(t.width, t.height);
  const int s = p.scale;
  if (p.width <= 0 || p.height <= 0) return;
  const size_t bytes = static_cast<size_t>(p.width) * sizeof(uint32_t);
  for (int row = std::max(first, 0); row < end && row * s < p.height; ++row) {
    const uint32_t* src = frame.pixels.data() + static_cast<size_t>(row) * pc::Frame::kWidth;
    const int y = p.y + row * s;
    uint32_t* dst = Row(t, y) + p.x;
    if (s == 1) {
      std::memcpy(dst, src, bytes);
    } else {
      WidenAny(src, dst, s, p.width / s, p.width % s);
    }
    // The other rows of this source row are copies of the first.
    for (int k = 1; k < s && row * s + k < p.height; ++k)
      std::memcpy(Row(t, y + k) + p.x, dst, bytes);
  }
}

void Scale(const pc::Frame& frame, const Target& target) {
  FillBorders(target);
  ScaleRows(frame, target, 0, pc::Frame::kHeight);
}

void TakeChangedRows(const pc::Frame& frame, pc::Frame* previous, RowSet* changed) {
  constexpr size_t kRow = pc::Frame::kWidth;
  for (size_t y = 0; y < static_cast<size_t>(pc::Frame::kHeight); ++y) {
    const uint32_t* now = frame.pixels.data() + y * kRow;
    uint32_t* was = previous->pixels.data() + y * kRow;
    if (std::memcmp(now, was, kRow * sizeof(uint32_t)) != 0) {
      std::memcpy(was, now, kRow * sizeof(uint32_t));
      changed->set(y);
    }
  }
  previous->time = frame.time;
  previous->number = frame.number;
}

}  // namespace host
