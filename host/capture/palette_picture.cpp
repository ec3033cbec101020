#include "host/capture/palette_picture.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <cstring>

namespace host {

namespace {

// Whether eight pixels are all `colour` (0xRRGGBB; their top bytes aside).
bool EightAre(const uint32_t* pixels, uint32_t colour) {
#ifdef __SSE2__
  const __m128i mask = _mm_set1_epi32(0xFFFFFF);
  const __m128i wanted = _mm_set1_epi32(static_cast<int>(colour));
  const __m128i low =
      _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels)), mask);
  const __m128i high =
      _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + 4)), mask);
  const __m128i same = _mm_and_si128(_mm_cmpeq_epi32(low, wanted), _mm_cmpeq_epi32(high, wanted));
  return _mm_movemask_epi8(same) == 0xFFFF;
#else
  uint64_t words[4];
  std::memcpy(words, pixels, sizeof words);
  const uint64_t two = colour | static_cast<uint64_t>(colour) << 32;
  const uint64_t differ = (words[0] ^ two) | (words[1] ^ two) | (words[2] ^ two) | (words[3] ^ two);
  return (differ & 0x00FFFFFF00FFFFFFull) == 0;
#endif
}

// The colours met so far and their palette indices: open addressing over sixteen times the
// most a palette holds keeps nearly every colour at its first slot.
class ColourTable {
 public:
  explicit ColourTable(std::vector<std::array<uint8_t, 3>>* palette) : palette_(palette) {
    colours_.fill(kEmpty);
    palette_->clear();
  }
  // The colour's index, added to the palette when new; -1 when the palette is full.
  int IndexOf(uint32_t colour) {
    uint32_t slot = Slot(colour);
    if (colours_[slot] == colour) return indices_[slot];  // nearly always
    while (colours_[slot] != colour && colours_[slot] != kEmpty) slot = (slot + 1) & (kSlots - 1);
    if (colours_[slot] == colour) return indices_[slot];
    if (palette_->size() == 256) return -1;
    colours_[slot] = colour;
    indices_[slot] = static_cast<uint8_t>(palette_->size());
    palette_->push_back({static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 8),
                         static_cast<uint8_t>(colour)});
    return indices_[slot];
  }

 private:
  static constexpr uint32_t kSlots = 4096;
  static constexpr uint32_t kEmpty = 0xFFFFFFFF;
  static uint32_t Slot(uint32_t colour) { return (colour * 2654435761u) >> 20; }
  std::array<uint32_t, kSlots> colours_;
  std::array<uint8_t, kSlots> indices_{};
  std::vector<std::array<uint8_t, 3>>* palette_;
};

}  // namespace

bool ToPalette(int width, int height, const uint32_t* pixels, PalettePicture* out) {
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  out->width = width;
  out->height = height;
  ColourTable table(&out->palette);
  out->indices.resize(count);
  uint8_t* indexed = out->indices.data();
  // The show's pictures are mostly long runs of one colour: eight pixels of the last
  // colour go at once. Elsewhere every pixel is looked up, which costs less than guessing
  // where the colour changes.
  uint32_t last = 0xFFFFFFFF;
  uint8_t last_index = 0;
  size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    if (last <= 0xFFFFFF && EightAre(pixels + i, last)) {
      std::memset(indexed + i, last_index, 8);
      continue;
    }
    for (size_t j = i; j < i + 8; ++j) {
      const int index = table.IndexOf(pixels[j] & 0xFFFFFF);
      if (index < 0) return false;
      indexed[j] = static_cast<uint8_t>(index);
    }
    last = pixels[i + 7] & 0xFFFFFF;
    last_index = indexed[i + 7];
  }
  for (; i < count; ++i) {
    const int index = table.IndexOf(pixels[i] & 0xFFFFFF);
    if (index < 0) return false;
    indexed[i] = static_cast<uint8_t>(index);
  }
  return true;
}

}  // namespace host
