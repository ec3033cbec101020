// The scan-out: what the CRTC shows from video memory, through the pel mask and the DAC, as
// one 320x240 picture (every second scan line of a 480-line display).
#include <algorithm>
#include <array>

#include "pc/machine.h"
#include "pc/vga.h"
#include "pc/wide.h"

#ifdef VECBALLS_HAVE_WIDE
// GCC 12 takes the intrinsics' own undefined registers for uninitialised variables.
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#endif

namespace pc {

namespace {
// Six DAC bits to eight: the top bits repeat into the bottom so that 63 becomes 255.
constexpr uint32_t Expand(uint8_t v) {
  return static_cast<uint32_t>(v << 2 | v >> 4);
}

// The colours as three tables of bytes, blue, green and red, for the wide look-up.
struct ColourBytes {
  alignas(64) std::array<uint8_t, 256> blue, green, red;
};

#ifdef VECBALLS_HAVE_WIDE
// 64 pixels at a time (count a multiple of 64): each 256-byte table sits in four registers
// and an index takes two two-register byte permutes and a choice on its top bit; the three
// bytes of each pixel are then interleaved into its 0RGB word and the 128-bit lanes put
// back in order.
[[gnu::target("avx512f,avx512bw,avx512vbmi")]] void LookUpWide(const uint8_t* index, uint32_t count,
                                                               const ColourBytes& c,
                                                               uint32_t* dst) {
  // (Lambdas would not take the function's target.)
  const __m512i b0 = _mm512_load_si512(c.blue.data()), b1 = _mm512_load_si512(c.blue.data() + 64),
                b2 = _mm512_load_si512(c.blue.data() + 128),
                b3 = _mm512_load_si512(c.blue.data() + 192);
  const __m512i g0 = _mm512_load_si512(c.green.data()), g1 = _mm512_load_si512(c.green.data() + 64),
                g2 = _mm512_load_si512(c.green.data() + 128),
                g3 = _mm512_load_si512(c.green.data() + 192);
  const __m512i r0 = _mm512_load_si512(c.red.data()), r1 = _mm512_load_si512(c.red.data() + 64),
                r2 = _mm512_load_si512(c.red.data() + 128),
                r3 = _mm512_load_si512(c.red.data() + 192);
  const __m512i zero = _mm512_setzero_si512();
  for (uint32_t i = 0; i < count; i += 64) {
    const __m512i idx = _mm512_loadu_si512(index + i);
    const __mmask64 high = _mm512_movepi8_mask(idx);
    const __m512i blue = _mm512_mask_blend_epi8(high, _mm512_permutex2var_epi8(b0, idx, b1),
                                                _mm512_permutex2var_epi8(b2, idx, b3));
    const __m512i green = _mm512_mask_blend_epi8(high, _mm512_permutex2var_epi8(g0, idx, g1),
                                                 _mm512_permutex2var_epi8(g2, idx, g3));
    const __m512i red = _mm512_mask_blend_epi8(high, _mm512_permutex2var_epi8(r0, idx, r1),
                                               _mm512_permutex2var_epi8(r2, idx, r3));
    const __m512i bg_lo = _mm512_unpacklo_epi8(blue, green);
    const __m512i bg_hi = _mm512_unpackhi_epi8(blue, green);
    const __m512i r_lo = _mm512_unpacklo_epi8(red, zero);
    const __m512i r_hi = _mm512_unpackhi_epi8(red, zero);
    // Pixels 16L+0..3, 4..7, 8..11 and 12..15 in lane L of p0, p1, p2 and p3.
    const __m512i p0 = _mm512_unpacklo_epi16(bg_lo, r_lo);
    const __m512i p1 = _mm512_unpackhi_epi16(bg_lo, r_lo);
    const __m512i p2 = _mm512_unpacklo_epi16(bg_hi, r_hi);
    const __m512i p3 = _mm512_unpackhi_epi16(bg_hi, r_hi);
    const __m512i t0 = _mm512_shuffle_i32x4(p0, p1, 0x44);
    const __m512i t1 = _mm512_shuffle_i32x4(p2, p3, 0x44);
    const __m512i t2 = _mm512_shuffle_i32x4(p0, p1, 0xEE);
    const __m512i t3 = _mm512_shuffle_i32x4(p2, p3, 0xEE);
    _mm512_storeu_si512(dst + i, _mm512_shuffle_i32x4(t0, t1, 0x88));
    _mm512_storeu_si512(dst + i + 16, _mm512_shuffle_i32x4(t0, t1, 0xDD));
    _mm512_storeu_si512(dst + i + 32, _mm512_shuffle_i32x4(t2, t3, 0x88));
    _mm512_storeu_si512(dst + i + 48, _mm512_shuffle_i32x4(t2, t3, 0xDD));
  }
}
#endif
}  // namespace

#ifdef VECBALLS_HAVE_WIDE
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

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
  uint32_t* out = frame.pixels.data();
  if (!GraphicsMode() || !ShowsPicture()) {
    std::fill(frame.pixels.begin(), frame.pixels.end(), 0u);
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
  // The pel mask folded into the colours once a frame, not once a pixel.
  std::array<uint32_t, 256> colours;
  for (int i = 0; i < 256; ++i) colours[i] = rgb_[i & pel_mask_];
  const uint32_t* rgb = colours.data();

  // In byte mode each word holds four pixels in order: a row that does not wrap at 64 KB
  // is one run of index bytes.
  const bool wide = HasWideBytes() && !machine_.probes.plain_loops && byte_mode && !dword;
  ColourBytes bytes;
  if (wide) {
    for (int i = 0; i < 256; ++i) {
      bytes.blue[i] = static_cast<uint8_t>(colours[i]);
      bytes.green[i] = static_cast<uint8_t>(colours[i] >> 8);
      bytes.red[i] = static_cast<uint8_t>(colours[i] >> 16);
    }
  }

  auto emit_row = [&](uint32_t* dst, uint16_t row_start) {
#ifdef VECBALLS_HAVE_WIDE
    if (wide && uint32_t{row_start} + static_cast<uint32_t>(chars) <= vram_.size()) {
      const auto* index = reinterpret_cast<const uint8_t*>(&vram_[row_start]);
      const auto pixels = static_cast<uint32_t>(4 * chars);
      const uint32_t whole = pixels & ~63u;
      LookUpWide(index, whole, bytes, dst);
      for (uint32_t p = whole; p < pixels; ++p) dst[p] = rgb[index[p]];
      std::fill(dst + pixels, dst + Frame::kWidth, 0u);
      return;
    }
#endif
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

  uint16_t row_start = latched_start_;
  int row_scan = 0;
  bool second_half = false;
  int row = 0;
  for (int line = 0; line < shown_lines && row < Frame::kHeight; ++line) {
    // Each output row is the second scan line of its pair.
    if (line == 2 * row + 1) {
      emit_row(out + row * Frame::kWidth, row_start);
      ++row;
    }
    if (line == line_compare) {
      // The split: the lines after it start over from offset 0.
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
  std::fill(out + row * Frame::kWidth, out + Frame::kWidth * Frame::kHeight, 0u);
}

}  // namespace pc
