// The scan-out: what the CRTC shows from video memory, through the pel mask and the DAC, as
// one 320x240 picture (every second scan line of a 480-line display).
#include <algorithm>
#include <array>
#include <optional>

#include "pc/machine.h"
#include "pc/scanout_kernel.h"
#include "pc/vga.h"

namespace pc {

namespace {
// Six DAC bits to eight: the top bits repeat into the bottom so that 63 becomes 255.
constexpr uint32_t Expand(uint8_t v) {
  return static_cast<uint32_t>(v << 2 | v >> 4);
}
}  // namespace

bool Vga::ShowsPicture() const {
  // Screen off, a sequencer held in reset or a palette opened to the processor (attribute
  // index bit 5 clear) all blank the display.
  return ScreenOn() && (seq_[0] & 0x03) == 0x03 && (attr_index_ & 0x20);
}

void Vga::RefreshRgb() {
  if (!rgb_dirty_) return;
  for (int i = 0; i < 256; ++i)
    rgb_[i] = Expand(dac_[i].red) << 16 | Expand(dac_[i].green) << 8 | Expand(dac_[i].blue);
  rgb_dirty_ = false;
}

uint32_t Vga::DacColour(uint8_t index) const {
  const Rgb& e = dac_[index];
  return Expand(e.red) << 16 | Expand(e.green) << 8 | Expand(e.blue);
}

void Vga::ComposeFrame(Frame& frame) {
  Compose(frame, nullptr);
}

void Vga::Compose(Frame& frame, ShownRows* shown) {
  uint32_t* out = frame.pixels.data();
  if (!GraphicsMode() || !ShowsPicture()) {
    std::fill(frame.pixels.begin(), frame.pixels.end(), 0u);
    if (shown) shown->pixels.fill(0);
    return;
  }
  RefreshRgb();

  const int shown_lines = (crtc_[0x12] | (crtc_[0x07] & 0x02) << 7 | (crtc_[0x07] & 0x40) << 3) + 1;
  const int line_compare = LineCompare();
  const int max_scan = crtc_[0x09] & 0x1F;
  const bool double_scan = crtc_[0x09] & 0x80;
  const uint16_t pitch = static_cast<uint16_t>(crtc_[0x13] * 2);
  const int chars = std::min(crtc_[0x01] + 1, Frame::kWidth / 4);
  // Doubleword addressing wins over the byte/word choice of the mode control register.
  const bool dword = crtc_[0x14] & 0x40;
  const bool byte_mode = crtc_[0x17] & 0x40;
  const int word_wrap_bit = (crtc_[0x17] & 0x20) ? 15 : 13;
  // The pel mask folded into the colours once a frame, not once a pixel; for the rows shown,
  // only when the DAC or the mask changed since they were last looked up.
  std::array<uint32_t, 256> colours;
  const uint32_t* rgb = colours.data();
  ChangedColours changed;
  const bool same_colours =
      shown && shown->dac_version == dac_version_ && shown->pel_mask == pel_mask_;
  if (!same_colours) {
    for (int i = 0; i < 256; ++i) colours[i] = rgb_[i & pel_mask_];
    if (shown) {
      // The lowest and the highest changed entry, each found from its end of the table.
      int first = 0, last = 255;
      while (first < 256 && colours[first] == shown->colours[first]) ++first;
      while (last > first && colours[last] == shown->colours[last]) --last;
      if (first < 256)
        changed = {true, static_cast<uint8_t>(first), static_cast<uint8_t>(last - first)};
      shown->colours = colours;
      shown->dac_version = dac_version_;
      shown->pel_mask = pel_mask_;
    }
  }
  if (shown) rgb = shown->colours.data();

  // In byte mode each word holds four pixels in order: a row that does not wrap at 64 KB
  // is one run of index bytes.
  const bool linear = byte_mode && !dword;
  const bool wide = linear && HasWideColourLookUp();
  std::optional<ColourBytes> own_bytes;
  const ColourBytes* bytes = nullptr;
  if (linear && shown) {
    // The wide look-up's tables, kept with the colours they were made from.
    if (!same_colours || !shown->bytes || shown->bytes_wide != wide) {
      shown->bytes.emplace(rgb);
      shown->bytes_wide = wide;
    }
    bytes = &*shown->bytes;
  } else if (wide) {
    bytes = &own_bytes.emplace(rgb);
  }
  const RefreshColoursFn refresh = shown ? PickRefreshColours() : nullptr;
  auto emit_row = [&](int row, uint16_t row_start) {
    uint32_t* dst = out + row * Frame::kWidth;
    const auto pixels = static_cast<uint32_t>(4 * chars);
    if (bytes && uint32_t{row_start} + static_cast<uint32_t>(chars) <= vram_.size()) {
      const auto* index = reinterpret_cast<const uint8_t*>(&vram_[row_start]);
      if (shown) {
        uint8_t* last = shown->index.data() + row * Frame::kWidth;
        if (shown->pixels[row] == pixels) {
          refresh(index, pixels, *bytes, changed, last, dst);
          return;
        }
        std::copy(index, index + pixels, last);
        shown->pixels[row] = static_cast<uint16_t>(pixels);
      }
      LookUpColours(index, pixels, *bytes, dst);
      std::fill(dst + pixels, dst + Frame::kWidth, 0u);
      return;
    }
    if (shown) shown->pixels[row] = 0;
    if (dword || byte_mode) {
      const int shift = dword ? 2 : 0;
      for (int c = 0; c < chars; ++c) {
        uint32_t w = vram_[static_cast<uint16_t>(static_cast<uint16_t>(row_start + c) << shift)];
        dst[0] = rgb[w & 0xFF];
        dst[1] = rgb[(w >> 8) & 0xFF];
        dst[2] = rgb[(w >> 16) & 0xFF];
        dst[3] = rgb[w >> 24];
        dst += 4;
      }
    } else {
      for (int c = 0; c < chars; ++c) {
        uint16_t ma = static_cast<uint16_t>(row_start + c);
        uint32_t w = vram_[static_cast<uint16_t>(ma << 1 | ((ma >> word_wrap_bit) & 1))];
        for (int p = 0; p < 4; ++p) dst[p] = rgb[(w >> (8 * p)) & 0xFF];
        dst += 4;
      }
    }
    std::fill(dst, dst + (Frame::kWidth - 4 * chars), 0u);
  };

  const RowStarts& starts = RowStartsFor(shown_lines, line_compare, max_scan, double_scan, pitch);
  // Rows as wide as the frame, each starting in video memory where the one before ends, lie
  // in one run there as in the shown copy and the frame: refreshed in one call.
  const bool joined = bytes && shown && 4 * chars == Frame::kWidth;
  int row = 0;
  auto emit_rows = [&](int end, uint16_t base) {
    while (row < end) {
      const auto start = static_cast<uint16_t>(base + starts.offset[static_cast<size_t>(row)]);
      int rows = 0;
      if (joined) {
        uint32_t next = start;
        while (
            row + rows < end && shown->pixels[static_cast<size_t>(row + rows)] == Frame::kWidth &&
            static_cast<uint16_t>(base + starts.offset[static_cast<size_t>(row + rows)]) == next &&
            next + static_cast<uint32_t>(chars) <= vram_.size()) {
          ++rows;
          next += static_cast<uint32_t>(chars);
        }
      }
      if (rows == 0) {
        emit_row(row++, start);
        continue;
      }
      const auto at = static_cast<size_t>(row) * Frame::kWidth;
      refresh(reinterpret_cast<const uint8_t*>(&vram_[start]),
              static_cast<uint32_t>(rows) * Frame::kWidth, *bytes, changed,
              shown->index.data() + at, out + at);
      row += rows;
    }
  };
  emit_rows(starts.split_row, latched_start_);
  emit_rows(starts.rows, 0);
  std::fill(out + row * Frame::kWidth, out + Frame::kWidth * Frame::kHeight, 0u);
  if (shown) std::fill(shown->pixels.begin() + row, shown->pixels.end(), 0);
}

const Vga::RowStarts& Vga::RowStartsFor(int shown_lines, int line_compare, int max_scan,
                                        bool double_scan, uint16_t pitch) {
  RowStarts& r = row_starts_;
  const std::array<int, 5> key{shown_lines, line_compare, max_scan, double_scan, pitch};
  if (r.key == key) return r;
  r.key = key;
  r.split_row = -1;
  uint16_t row_start = 0;  // from the start address until the split
  int row_scan = 0;
  bool second_half = false;
  int row = 0;
  for (int line = 0; line < shown_lines && row < Frame::kHeight; ++line) {
    // Each output row is the second scan line of its pair.
    if (line == 2 * row + 1) {
      r.offset[static_cast<size_t>(row)] = row_start;
      ++row;
    }
    if (line == line_compare) {
      // The split: the lines after it start over from offset 0.
      if (r.split_row < 0) r.split_row = row;
      row_start = 0;
      row_scan = 0;
      second_half = false;
      continue;
    }
    if (double_scan) {
      second_half = !second_half;
      if (second_half) continue;
    }
    if (row_scan == max_scan) {
      row_scan = 0;
      row_start = static_cast<uint16_t>(row_start + pitch);
    } else {
      ++row_scan;
    }
  }
  r.rows = row;
  if (r.split_row < 0) r.split_row = row;
  return r;
}

}  // namespace pc
