// Any picture in the picture area, with any neighbour rows, through BuildPlaneMasks and the
// coder, then the masked and block copies: the streams must decode to the picture's masks,
// end inside their arrays, and the copies must lay exactly the picture's pixels.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_util.h"
#include "gfx/latch.h"
#include "gfx/modex.h"
#include "gfx/pixels.h"
#include "pc/machine.h"
#include "pc/vga.h"

namespace {

constexpr int kTop = 760;  // PictureArea row 0 as seen from page 0
constexpr int kRows = 58;  // the block and its neighbour rows above and below
constexpr int kFirstRow = kTop - 1;

// Decodes a stream into raw mask bytes; false when it runs off its array or past the block.
bool Decode(const gfx::MaskStream& s, std::vector<uint8_t>& raw) {
  size_t i = 0;
  while (i < s.size()) {
    const uint8_t b = s[i++];
    if (!(b & 0x10)) {
      raw.push_back(b);
    } else {
      if (i >= s.size()) return false;
      const uint8_t n = s[i++];
      if (n == 0) return raw.size() == gfx::kMaskPositions;
      raw.insert(raw.end(), n, 0);
    }
    if (raw.size() > gfx::kMaskPositions) return false;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  const auto count = static_cast<uint16_t>(data[0] | data[1] << 8);
  const auto dest = static_cast<uint16_t>(data[2] | data[3] << 8);
  // Where in the 58 rows the picture bytes start, so that short inputs reach every row.
  const size_t start = static_cast<size_t>(data[4] | data[5] << 8) % (kRows * 320);
  data += 6;
  size -= 6;

  pc::Machine m;
  gfx::ResetProgramState();
  gfx::SetModeX();
  gfx::DrawPage = gfx::kPage0;
  std::vector<uint8_t> picture(kRows * 320, 0);
  for (size_t i = 0; i < size && start + i < picture.size(); ++i) picture[start + i] = data[i];
  for (int y = 0; y < kRows; ++y)
    for (int x = 0; x < 320; ++x)
      gfx::PutPixel(static_cast<int16_t>(x), static_cast<int16_t>(kFirstRow + y),
                    picture[static_cast<size_t>(y * 320 + x)]);
  auto pixel = [&picture](int x, int row) {
    return picture[static_cast<size_t>((row - kFirstRow) * 320 + x)] != 0;
  };

  gfx::BuildPlaneMasks(kTop);
  std::vector<uint8_t> want_picture(gfx::kMaskPositions), want_trail(gfx::kMaskPositions);
  for (int r = 0; r < gfx::kMaskRows; ++r)
    for (int x = 0; x < 320; ++x) {
      const int y = kTop + r;
      const auto bit = static_cast<uint8_t>(1 << (x & 3));
      const size_t pos = static_cast<size_t>(r * 80 + x / 4);
      if (pixel(x, y)) want_picture[pos] |= bit;
      if (pixel(x, y) ? !pixel(x, y + 1) : pixel(x, y - 1)) want_trail[pos] |= bit;
    }
  std::vector<uint8_t> got_picture, got_trail;
  FUZZ_CHECK(Decode(gfx::PictureMask, got_picture));
  FUZZ_CHECK(Decode(gfx::TrailMask, got_trail));
  FUZZ_CHECK(got_picture == want_picture);
  FUZZ_CHECK(got_trail == want_trail);

  // The show's use: the whole picture over a cleared part of page 0.
  pc::Vga& vga = m.vga();
  gfx::LatchCopyPicture(gfx::kPictureAreaOffset, 3200, 4480);
  for (uint16_t i = 0; i < gfx::kMaskPositions; ++i)
    for (int p = 0; p < 4; ++p) {
      const uint8_t src = vga.PlaneByte(p, static_cast<uint16_t>(gfx::kPictureAreaOffset + i));
      const uint8_t want = (want_picture[i] >> p & 1) ? src : 0;
      FUZZ_CHECK(vga.PlaneByte(p, static_cast<uint16_t>(3200 + i)) == want);
    }
  FUZZ_CHECK(vga.GraphicsReg(8) == 0xFF);

  // Any count and destination, anywhere in the window: no fault, the bit mask restored.
  gfx::LatchCopyTrail(static_cast<uint16_t>(gfx::kBackgroundStart + 16000), dest, count);
  gfx::LatchCopyPicture(gfx::kPictureAreaOffset, dest, count);
  gfx::LatchCopyBlock(dest, static_cast<uint16_t>(dest ^ count));
  FUZZ_CHECK(vga.GraphicsReg(8) == 0xFF);
  return 0;
}
