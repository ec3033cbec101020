#include "tools/modplay/song_map.h"

namespace modplay {

namespace {

constexpr int kPositions = 256;  // a jump's parameter reaches position 255, and one more
constexpr int kMaxPatterns = 128;
constexpr uint32_t kPatternBytes = 1024;
constexpr int kPatternEnd = 1023;
constexpr int kJumpMark = 1024;

}  // namespace

SongMap MapSong(const ModuleFile& file) {
  SongMap map;
  map.starts.assign(kPositions + 1, std::nullopt);
  map.speeds.assign(kPositions + 1, 0);
  const int song_length = file.SongLength();
  int speed = 6;
  int position = 1;  // 1-based, as the player counts
  int counter = 1;   // the player's row counter: 1 + 16 x row + 4 x channel
  uint64_t at = kFirstRowSample;
  for (;;) {
    if (position > song_length) break;
    if (counter == 1) {
      auto& start = map.starts[static_cast<size_t>(position - 1)];
      if (start) {
        map.loops = true;
        break;
      }
      start = at;
      map.speeds[static_cast<size_t>(position - 1)] = speed;
    }
    // Positions past the order list, or naming a pattern the loader does not hold, play
    // empty rows.
    const int pattern = position <= 128 ? file.Order(position - 1) + 1 : 0;
    const bool loaded = pattern >= 1 && pattern <= kMaxPatterns;
    const uint32_t base = file.PatternOffset() + kPatternBytes * static_cast<uint32_t>(pattern - 1);
    for (int c = 0; c < 4; ++c) {
      const uint32_t cell = base + static_cast<uint32_t>(counter - 1);
      const int effect = loaded ? file.At(cell + 2) & 0x0F : 0;
      const int param = loaded ? file.At(cell + 3) : 0;
      if (effect == 0x0B) {
        position = param;
        counter = kJumpMark;
      } else if (effect == 0x0D) {
        counter = kPatternEnd;
      } else if (effect == 0x0F && param != 0) {
        speed = param;
      }
      counter += 4;
      if (counter >= kPatternEnd) break;
    }
    at += uint64_t{kSamplesPerTick} * static_cast<uint64_t>(speed);
    if (counter >= kPatternEnd) {
      counter = 1;
      ++position;
    }
  }
  map.length = at;
  return map;
}

}  // namespace modplay
