// In-memory form of a four-channel, 31-instrument "M.K." tracker module and its byte writer.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace compose {

constexpr int kChannels = 4;
constexpr int kRows = 64;
constexpr int kInstruments = 31;
constexpr int kOrderSlots = 128;
constexpr int kHeaderBytes = 1084;
constexpr int kPatternBytes = 1024;

// Tracker note index 0..35 is C-1..B-3; the player takes periods only from this table.
constexpr int kNotes = 36;
uint16_t PeriodOf(int note);

struct Cell {
  uint16_t period = 0;
  uint8_t instrument = 0;
  uint8_t effect = 0;
  uint8_t param = 0;
};

struct Pattern {
  std::array<std::array<Cell, kChannels>, kRows> rows{};
  Cell& at(int row, int channel) { return rows.at(row).at(channel); }
  const Cell& at(int row, int channel) const { return rows.at(row).at(channel); }
};

struct Sample {
  std::string name;
  std::vector<int8_t> data;  // even length
  uint8_t volume = 64;
  uint32_t loop_start = 0;   // bytes, even
  uint32_t loop_length = 0;  // bytes, even; 0 = one-shot
};

struct Module {
  std::string title;
  std::array<Sample, kInstruments> samples{};  // instrument k is samples[k - 1]
  std::vector<Pattern> patterns;
  std::vector<uint8_t> order;  // song positions; its size is the song length
};

// Serialises the module; throws std::runtime_error if a field does not fit the format.
std::vector<uint8_t> WriteModule(const Module& module);

}  // namespace compose
