// What a view of the running player reads: the song, the pattern being played, the four
// channels as the mixer sees them. Reading changes nothing.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "player/state.h"

namespace player {

constexpr int kPatternRows = 64;

// One cell of a pattern as the file stores it.
struct Cell {
  uint16_t period = 0;     // 0: no note
  uint8_t instrument = 0;  // 0: none
  uint8_t effect = 0;
  uint8_t param = 0;
};
Cell DecodeCell(const uint8_t bytes[4]);

struct SongView {
  bool loaded = false;
  std::string title;
  std::vector<uint8_t> orders;  // the song's pattern numbers, SongLength of them
  int position = 0;             // the order being played, 0-based
  int pattern = -1;             // its pattern number (-1: none)
  int row = -1;                 // the row last decoded in it (-1: none yet)
  std::array<Cell, kPatternRows * kChannels> cells{};  // its rows, four cells a row
  int speed = 0;                                       // ticks a row
};
SongView InspectSong();

struct ChannelView {
  int instrument = 0;
  std::string name;
  uint16_t period = 0;
  int volume = 0;
  uint8_t effect = 0, param = 0;
  bool playing = false;  // a sample is set
  // Offsets in the sample's segment.
  uint16_t segment = 0;  // 0: silent
  uint16_t start = 0, end = 0, position = 0;
  uint16_t step = 0;  // bytes of the sample an output sample, in 8.8 fixed point
  uint16_t loop_start = 0, loop_end = 0;  // loop_start 0: no loop
};
std::array<ChannelView, kChannels> InspectChannels();

// The output buffer the mixer fills and the card plays, two halves in one 64 KB segment.
struct MixView {
  uint16_t buffer = 0;       // its segment; 0: no buffer
  uint16_t half_length = 0;  // bytes a half
  uint16_t second_half = 0;  // offset of the second half
  uint16_t position = 0;     // where the mixer writes next
  bool mixing = false;       // a half is being filled now (not both ready)
  uint16_t chunk = 0;        // samples mixed between two looks at the card
};
MixView InspectMix();

}  // namespace player
