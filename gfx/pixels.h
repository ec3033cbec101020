// Single pixels and lines in the unchained layout, on the page named by DrawPage.
#pragma once
#include <array>
#include <cstdint>

#include "pc/flush_check.h"
#include "pc/vga.h"

namespace gfx {

void PutPixel(int16_t x, int16_t y, uint8_t colour);

// A run of PutPixel calls on one DrawPage (no other access in between), gathered so that
// the bus can take them at once where nothing could come between them; each gathered
// piece goes pixel by pixel otherwise. Flush puts the pixels still gathered and ends the
// run (pc/flush_check.h).
class PixelRun {
 public:
  PixelRun() = default;
  ~PixelRun() { check_.AtEnd(count_ != 0); }
  PixelRun(const PixelRun&) = delete;
  PixelRun& operator=(const PixelRun&) = delete;

  void Put(int16_t x, int16_t y, uint8_t colour);
  void Flush();

  // The pixels gathered before the bus is asked to take them.
  static constexpr uint32_t kPiece = 512;

 private:
  std::array<pc::Vga::PlaneWord, kPiece> pixels_;
  uint32_t count_ = 0;
  uint16_t highest_ = 0;
  [[no_unique_address]] pc::FlushCheck check_;
};
uint8_t GetPixel(int16_t x, int16_t y);
void DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour);

}  // namespace gfx
