// A module file's bytes as the player's loader lays them out, read by the tool itself so that
// it can judge a file and map its song before (and without) the modelled PC.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace modplay {

struct ModuleFile {
  std::vector<uint8_t> bytes;  // the first kMostRead bytes at most
  uint64_t size = 0;           // of the whole file
  // More than a header and the 128 patterns the loader can hold.
  static constexpr size_t kMostRead = 1 << 20;

  // The loader's rule: "M." or "FL" at the signature's place marks 31 instruments; any other
  // file has 15.
  bool Wide() const;
  int Instruments() const { return Wide() ? 31 : 15; }
  uint32_t SongLengthOffset() const { return Wide() ? 950 : 470; }
  uint32_t OrderOffset() const { return SongLengthOffset() + 2; }
  uint32_t PatternOffset() const { return Wide() ? 1084 : 600; }
  // A byte of the file; 0 past its end.
  uint8_t At(uint32_t offset) const { return offset < bytes.size() ? bytes[offset] : 0; }
  uint16_t Word(uint32_t offset) const {
    return static_cast<uint16_t>(At(offset) << 8 | At(offset + 1));
  }
  uint8_t SongLength() const { return At(SongLengthOffset()); }
  // Entry i (0-based) of the 128-entry order list.
  uint8_t Order(int i) const { return At(OrderOffset() + static_cast<uint32_t>(i)); }
  // 1 + the highest entry of the whole order list, as the loader counts patterns.
  int PatternCount() const;
  // Bytes of instrument k's sample (1-based) as its record gives them.
  uint32_t SampleBytes(int k) const {
    return 2u * Word(20 + 30u * static_cast<uint32_t>(k - 1) + 22);
  }
};

// The file's bytes; nullopt for anything but a regular file that can be read (the player's
// loader then speaks for itself).
std::optional<ModuleFile> ReadModuleFile(const std::string& path);

// Why the file cannot be a four-channel module: it has no signature that trackers write, and
// its header cannot be one (too short, a song length or order list out of range, samples
// past the end of the file). Empty for a file that may be one.
std::string NotAModule(const ModuleFile& file);

}  // namespace modplay
