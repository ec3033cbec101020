/*
 * Enlarges the frame into a pixel target by a whole factor and works out which pixels need it.
 * Place alone decides the geometry, and both the border and the row code ask it, so the two agree
 * on where the picture ends. TakeChangedRows compares a new frame with the kept one and records a
 * column span per row, which a caller can feed to ScaleRows to redraw just those parts.
 */
#include "host/window/scaler.h"

#include <algorithm>
#include <cstring>

namespace host {

Placement Place(int width, int height) {
  Placement p;
  // The tighter direction sets the scale. An area 2.5 frames wide and 3 high gets scale 2, leaving
  // a quarter frame at the left and half a frame on top.
  p.scale = std::max(1, std::min(width / pc::Frame::kWidth, height / pc::Frame::kHeight));
  p.x = std::max(0, (width - pc::Frame::kWidth * p.scale) / 2);
  p.y = std::max(0, (height - pc::Frame::kHeight * p.scale) / 2);
  p.width = std::max(0, std::min(pc::Frame::kWidth * p.scale, width - p.x));
  p.height = std::max(0, std::min(pc::Frame::kHeight * p.scale, height - p.y));
  return p;
}

namespace {

uint32_t* Row(const Target& t, int y) {
  // The pitch counts bytes and may exceed width * 4, so the step is taken on a byte pointer.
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
      // With no tail, src[count] may lie past the end of the row, so it is not touched.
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

void ScaleRows(const pc::Frame& frame, const Target& t, int first, int end, int x0, int x1) {
  const Placement p = Place(t.width, t.height);
  const int s = p.scale;
  if (p.width <= 0 || p.height <= 0) return;
  x0 = std::max(x0, 0);
  // Columns 10 to 20 at scale 3 give 30 target pixels, starting 30 in from the picture's left
  // edge.
  const int width = std::min(x1 * s, p.width) - x0 * s;  // in the target
  if (width <= 0) return;
  const size_t bytes = static_cast<size_t>(width) * sizeof(uint32_t);
  for (int row = std::max(first, 0); row < end && row * s < p.height; ++row) {
    const uint32_t* src = frame.pixels.data() + static_cast<size_t>(row) * pc::Frame::kWidth + x0;
    const int y = p.y + row * s;
    uint32_t* dst = Row(t, y) + p.x + x0 * s;
    if (s == 1) {
      std::memcpy(dst, src, bytes);
    } else {
      WidenAny(src, dst, s, width / s, width % s);
    }
    // The other rows of this source row are copies of the first.
    for (int k = 1; k < s && row * s + k < p.height; ++k)
      std::memcpy(Row(t, y + k) + p.x + x0 * s, dst, bytes);
  }
}

void Scale(const pc::Frame& frame, const Target& target) {
  FillBorders(target);
  ScaleRows(frame, target, 0, pc::Frame::kHeight);
}

bool RowSet::none() const {
  return std::all_of(end.begin(), end.end(), [](uint16_t e) { return e == 0; });
}

void RowSet::Mark(size_t row, uint16_t a, uint16_t b) {
  if (end[row] == 0) {
    // reset() clears end alone, so first may hold an old value here and must be overwritten, not
    // merged.
    first[row] = a;
    end[row] = b;
  } else {
    first[row] = std::min(first[row], a);
    end[row] = std::max(end[row], b);
  }
}

void TakeChangedRows(const pc::Frame& frame, pc::Frame* previous, RowSet* changed) {
  constexpr size_t kRow = pc::Frame::kWidth;
  for (size_t y = 0; y < static_cast<size_t>(pc::Frame::kHeight); ++y) {
    const uint32_t* now = frame.pixels.data() + y * kRow;
    uint32_t* was = previous->pixels.data() + y * kRow;
    constexpr size_t kBytes = kRow * sizeof(uint32_t);
    // Past this test some pixel is known to differ, which is what stops the four unbounded scans
    // below.
    if (std::memcmp(now, was, kBytes) == 0) continue;
    // The first and the last pixel that differ: 16 at a time, then one at a time.
    constexpr size_t kBlock = 16;
    static_assert(kRow % kBlock == 0);
    // If pixels 21 and 40 are the outermost to differ, a goes to 16 and then 21, b comes down to
    // 48 and then 41, and the mark is [21, 41).
    size_t a = 0;
    while (std::memcmp(now + a, was + a, kBlock * sizeof(uint32_t)) == 0) a += kBlock;
    while (now[a] == was[a]) ++a;
    size_t b = kRow;
    while (std::memcmp(now + b - kBlock, was + b - kBlock, kBlock * sizeof(uint32_t)) == 0)
      b -= kBlock;
    while (now[b - 1] == was[b - 1]) --b;
    std::memcpy(was + a, now + a, (b - a) * sizeof(uint32_t));
    changed->Mark(y, static_cast<uint16_t>(a), static_cast<uint16_t>(b));
  }
  // Copied even when no pixel changed, so previous carries the new frame's identity too.
  previous->time = frame.time;
  previous->number = frame.number;
}

}  // namespace host
