// Shared pieces of the player tests: hand-made modules written to temporary files, a fresh
// machine with the player at its program-start state, and a sink that keeps what the card
// plays.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "pc/audio.h"
#include "pc/machine.h"
#include "player/state.h"

namespace player_test {

// A four-channel module laid out as the tracker format has it.
struct ModuleFile {
  struct Instrument {
    std::string name;
    uint16_t words = 0;
    uint8_t volume = 64;
    uint16_t repeatStart = 0;
    uint16_t repeatLength = 0;
    std::vector<int8_t> data;  // padded with zeros to 2 x words
  };

  // 31 instruments with a signature, or 15 without.
  bool wide = true;
  std::string signature = "M.K.";
  std::array<Instrument, 31> instruments{};
  uint8_t songLength = 1;
  std::array<uint8_t, 128> order{};
  std::vector<std::array<uint8_t, 1024>> patterns;

  int Count() const { return wide ? 31 : 15; }

  // The cell of pattern p (0-based), row 0..63, channel 1..4.
  void SetCell(size_t p, int row, int channel, uint16_t period, uint8_t instrument,
               uint8_t effect = 0, uint8_t param = 0) {
    if (patterns.size() <= p) patterns.resize(p + 1, std::array<uint8_t, 1024>{});
    uint8_t* cell = &patterns[p][static_cast<size_t>(16 * row + 4 * (channel - 1))];
    cell[0] = static_cast<uint8_t>((instrument & 0xF0) | ((period >> 8) & 0x0F));
    cell[1] = static_cast<uint8_t>(period);
    cell[2] = static_cast<uint8_t>((instrument & 0x0F) << 4 | (effect & 0x0F));
    cell[3] = param;
  }

  // A sample of constant value.
  void SetSample(int k, uint16_t words, int8_t value, uint8_t volume = 64, uint16_t repeatStart = 0,
                 uint16_t repeatLength = 0) {
    Instrument& in = instruments[static_cast<size_t>(k - 1)];
    in.words = words;
    in.volume = volume;
    in.repeatStart = repeatStart;
    in.repeatLength = repeatLength;
    in.data.assign(2u * words, value);
  }

  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> out(20, 0);
    auto word = [&out](uint16_t w) {
      out.push_back(static_cast<uint8_t>(w >> 8));
      out.push_back(static_cast<uint8_t>(w));
    };
    for (int k = 0; k < Count(); ++k) {
      const Instrument& in = instruments[static_cast<size_t>(k)];
      std::string name = in.name;
      name.resize(22, '\0');
      out.insert(out.end(), name.begin(), name.end());
      word(in.words);
      out.push_back(0);
      out.push_back(in.volume);
      word(in.repeatStart);
      word(in.repeatLength);
    }
    out.push_back(songLength);
    out.push_back(0x7F);
    out.insert(out.end(), order.begin(), order.end());
    if (wide) out.insert(out.end(), signature.begin(), signature.end());
    uint8_t highest = 0;
    for (uint8_t o : order) highest = std::max(highest, o);
    for (size_t p = 0; p <= highest; ++p) {
      if (p < patterns.size()) {
        out.insert(out.end(), patterns[p].begin(), patterns[p].end());
      } else {
        out.insert(out.end(), 1024, 0);
      }
    }
    for (int k = 0; k < Count(); ++k) {
      const Instrument& in = instruments[static_cast<size_t>(k)];
      std::vector<uint8_t> data(2u * in.words, 0);
      for (size_t i = 0; i < data.size() && i < in.data.size(); ++i) {
        data[i] = static_cast<uint8_t>(in.data[i]);
      }
      out.insert(out.end(), data.begin(), data.end());
    }
    return out;
  }
};

// Two positions of one pattern each, a looped sample sounding in both, speed 6.
inline ModuleFile TwoPatternSong() {
  ModuleFile mod;
  mod.songLength = 2;
  mod.order = {0, 1};
  mod.SetSample(1, 500, 60, 64, 0, 500);
  mod.SetCell(0, 0, 1, 428, 1);
  mod.SetCell(1, 0, 2, 300, 1);
  return mod;
}

// A folder of this test process's own, removed when it ends: a file of the same name left by
// another run (another user's, which this one could not overwrite) cannot stand in for the
// one written here.
inline const std::string& TempFolder() {
  static const std::string folder = [] {
    std::string path = ::testing::TempDir() + "vecballs_player_" + std::to_string(getpid()) + "/";
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    std::filesystem::create_directories(path, ec);
    return path;
  }();
  // Registered after the name is made, so that it runs while the name still exists.
  static const int removed_at_exit = std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(TempFolder(), ignored);
  });
  (void)removed_at_exit;
  return folder;
}

inline std::string WriteTemp(const std::vector<uint8_t>& bytes, const std::string& name) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string unique = std::string(info->test_suite_name()) + "_" + info->name() + "_" + name;
  for (char& c : unique) {
    if (c == '/') c = '_';
  }
  std::string path = TempFolder() + unique;
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  f.close();
  if (!f) ADD_FAILURE() << "cannot write " << path;
  return path;
}

inline std::string WriteModule(const ModuleFile& module, const std::string& name = "test.mod") {
  return WriteTemp(module.Bytes(), name);
}

inline std::string SharedMods() {
  return std::string(VECBALLS_SHARED_DIR) + "/mods";
}

// The module the build composes and ships, which the tests of real modules play when the
// shared module corpus is absent (a plain clone).
inline std::string ShippedModule() {
  return VECBALLS_BINARY_DIR "/bin/vecballs.MOD";
}

// Every module of the shared corpus, sorted, or else the shipped module alone.
inline std::vector<std::string> CorpusOrShipped() {
  std::vector<std::string> paths;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(SharedMods(), ec)) {
    if (e.path().extension() == ".mod") paths.push_back(e.path().string());
  }
  std::sort(paths.begin(), paths.end());
  if (paths.empty()) paths.push_back(ShippedModule());
  return paths;
}

// Keeps every byte the card plays.
class CaptureSink : public pc::AudioSink {
 public:
  void Play(const uint8_t* bytes, size_t count, double rate, int ch, pc::Time) override {
    played.insert(played.end(), bytes, bytes + count);
    bytes_per_second = rate;
    channels = ch;
  }
  std::vector<uint8_t> played;
  double bytes_per_second = 0;
  int channels = 0;
};

inline pc::MachineConfig WithCard(std::optional<pc::BlasterSettings> card = pc::BlasterSettings{}) {
  pc::MachineConfig config;
  config.card = card;
  return config;
}

inline pc::BlasterSettings Card(uint16_t base = 0x220, uint8_t irq = 7, uint8_t type = 4) {
  return pc::BlasterSettings{base, irq, 1, type};
}

// The player as the program's entry leaves it.
inline void FreshPlayer() {
  player::ResetProgramState();
  player::InitPlayerDefaults();
}

// Output bytes of the half being mixed, from its first byte.
inline std::vector<uint8_t> MixedBytes(uint16_t from, uint16_t count) {
  std::vector<uint8_t> out;
  for (uint16_t i = 0; i < count; ++i) {
    out.push_back(pc::peekb(player::MixSegment, static_cast<uint16_t>(from + i)));
  }
  return out;
}

}  // namespace player_test
