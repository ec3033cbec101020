// Single pixels and lines in the unchained layout: plane x mod 4, byte x div 4 of the row.
#include "gfx/pixels.h"

#include <bit>
#include <cstdlib>

#include "gfx/modex.h"
#include "pc/memory.h"
#include "pc/port_names.h"
#include "pc/ports.h"
#include "pc/processor.h"

namespace gfx {

namespace {
// Processor cycles (docs/processor_time.md): a step of a line with its pixel call, plane
// and offset arithmetic (the port and memory accesses are the bus's time). The callers of
// single pixels charge for them with their own loops.
constexpr pc::Cycles kLineStep = {65, 33};

uint16_t PixelOffset(int16_t x, int16_t y) {
  return static_cast<uint16_t>((static_cast<uint16_t>(x) >> 2) +
                               static_cast<uint16_t>(y) * BytesPerLine);
}

void PutPlanePixel(int plane, uint16_t offset, uint8_t colour) {
  pc::outpw(pc::ports::kSequencerIndex,
            static_cast<uint16_t>((1u << plane) << 8 | pc::ports::kSeqMapMask));
  pc::pokeb(DrawPage, offset, colour);
}
}  // namespace

void PutPixel(int16_t x, int16_t y, uint8_t colour) {
  PutPlanePixel(x & 3, PixelOffset(x, y), colour);
}

void PixelRun::Put(int16_t x, int16_t y, uint8_t colour) {
  const uint16_t offset = PixelOffset(x, y);
  const int shift = 8 * (x & 3);
  pixels_[count_++] = {offset, 0xFFu << shift, uint32_t{colour} << shift};
  if (offset > highest_) highest_ = offset;
  if (count_ == kPiece) Flush();
}

void PixelRun::Flush() {
  if (count_ == 0) return;
  if (!pc::PutPlanePixels(DrawPage, pixels_.data(), count_, highest_)) {
    for (uint32_t i = 0; i < count_; ++i) {
      const pc::Vga::PlaneWord& p = pixels_[i];
      const int plane = std::countr_zero(p.planes) / 8;
      PutPlanePixel(plane, p.offset, static_cast<uint8_t>(p.colour >> (8 * plane)));
    }
  }
  count_ = 0;
  highest_ = 0;
}

uint8_t GetPixel(int16_t x, int16_t y) {
  uint8_t value;
  if (pc::ReadPlanePixel(DrawPage, PixelOffset(x, y), static_cast<uint8_t>(x & 3), &value))
    return value;
  pc::outpw(pc::ports::kGraphicsIndex,
            static_cast<uint16_t>((x & 3) << 8 | pc::ports::kGcReadMapSelect));
  return pc::peekb(DrawPage, PixelOffset(x, y));
}

void DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour) {
  // Differences and the error term in full int: the 16-bit forms overflow for far-apart
  // end points.
  int adx = std::abs(x1 - x2);
  int ady = std::abs(y1 - y2);
  int16_t x, y;
  int step;
  // Always from the left end; with x1 = x2 from the second point.
  if (x1 < x2) {
    x = x1;
    y = y1;
    step = y1 > y2 ? -1 : 1;
  } else {
    x = x2;
    y = y2;
    step = y2 > y1 ? -1 : 1;
  }
  int n = adx > ady ? adx : ady;
  int err = n / 2;
  pc::Charge(kLineStep, static_cast<uint32_t>(n + 1));
  PixelRun run;
  run.Put(x, y, colour);
  for (int i = 0; i < n; ++i) {
    if (err < adx) {
      err += ady;
      x = static_cast<int16_t>(x + 1);
    }
    if (err >= adx) {
      err -= adx;
      y = static_cast<int16_t>(y + step);
    }
    run.Put(x, y, colour);
  }
  run.Flush();
}

}  // namespace gfx
