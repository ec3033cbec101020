// The song's length and where each of its positions starts, worked out from the order list and
// the patterns by the player's own rules before it plays: Bxx jumps to a position, Dxx goes to
// row 0 of the next one, and both end the row at the channel that holds them (the channels
// after it are not decoded); every Fxx but F00 sets ticks per row; the first row starts 801
// samples in. The song ends where it passes its length, or where it comes back to a position
// it has played (a song that loops).
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "tools/modplay/module_file.h"

namespace modplay {

struct SongMap {
  uint64_t length = 0;  // output samples from the play's start to the song's end
  bool loops = false;   // it ends by coming back to a position, not past its length
  // By 0-based song position: the sample its first row starts at on the way through the song,
  // and the ticks per row there; nullopt for a position the song never reaches.
  std::vector<std::optional<uint64_t>> starts;
  std::vector<int> speeds;
};

constexpr uint32_t kFirstRowSample = 801;
constexpr uint32_t kSamplesPerTick = 160;  // at 8000 samples per second

SongMap MapSong(const ModuleFile& file);

}  // namespace modplay
