/*
 * Decides from a file's size and header whether it can be a four-channel module. A known signature
 * accepts it at once; otherwise size, song length, order list and total data length are tested in
 * turn, and the first failure becomes the returned reason.
 */
#include "tools/modplay/module_file.h"

#include <algorithm>

#include "tools/modplay/play_file.h"

namespace modplay {

namespace {

constexpr uint32_t kSignatureOffset = 1080;
constexpr int kOrderEntries = 128;
constexpr uint32_t kPatternBytes = 1024;
constexpr int kMaxSongLength = 128;

// Signatures of four-channel modules, and of the wider ones that the player still loads.
bool KnownSignature(const ModuleFile& file) {
  if (file.bytes.size() < kSignatureOffset + 4) return false;
  const std::string s(reinterpret_cast<const char*>(&file.bytes[kSignatureOffset]), 4);
  for (const char* known :
       {"M.K.", "M!K!", "M&K!", "FLT4", "4CHN", "N.T.", "6CHN", "8CHN", "CD81", "OKTA", "FLT8"}) {
    if (s == known) return true;
  }
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  // Two digits and "CH", such as "16CH"; the size test above guarantees four characters.
  return digit(s[0]) && digit(s[1]) && s[2] == 'C' && s[3] == 'H';
}

}  // namespace

// A file too short to hold a signature reads as zeros here, so it gets the 15-instrument layout.
bool ModuleFile::Wide() const {
  const uint8_t a = At(kSignatureOffset), b = At(kSignatureOffset + 1);
  return (a == 'M' && b == '.') || (a == 'F' && b == 'L');
}

int ModuleFile::PatternCount() const {
  int highest = 0;
  for (int i = 0; i < kOrderEntries; ++i) highest = std::max<int>(highest, Order(i));
  return highest + 1;
}

std::optional<ModuleFile> ReadModuleFile(const std::string& path) {
  std::string why;
  int status = 0;
  std::optional<PlayFile> play = OpenPlayFile(path, false, &why, &status);
  if (!play) return std::nullopt;
  return play->file();
}

std::string NotAModule(const ModuleFile& file) {
  if (KnownSignature(file)) return {};
  const uint64_t size = file.size;
  if (size < file.PatternOffset()) {
    return "too short for a module's header (" + std::to_string(size) + " bytes)";
  }
  const int length = file.SongLength();
  if (length == 0 || length > kMaxSongLength) {
    return "song length " + std::to_string(length) + " is out of range";
  }
  // Entries past the song length count too, since PatternCount takes its maximum over all 128.
  for (int i = 0; i < kOrderEntries; ++i) {
    if (file.Order(i) >= kOrderEntries) {
      return "order list entry " + std::to_string(i) + " names pattern " +
             std::to_string(file.Order(i)) + ", out of range";
    }
  }
  // With 15 instruments and highest pattern 3, samples start at 600 + 4 x 1024 = 4696.
  uint64_t needed = file.PatternOffset() + uint64_t{kPatternBytes} * file.PatternCount();
  for (int k = 1; k <= file.Instruments(); ++k) needed += file.SampleBytes(k);
  // Compared with the whole file's size, because bytes may stop at kMostRead; surplus data at the
  // end is accepted.
  if (needed > size) {
    return "its patterns and samples end past the file (" + std::to_string(needed) +
           " bytes needed, " + std::to_string(size) + " there)";
  }
  return {};
}

}  // namespace modplay
