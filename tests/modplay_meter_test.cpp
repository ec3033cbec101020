// modplay's channel meters: each channel's samples worked out after every tick of the player
// add up, for every output sample, to what the mixer mixed and the card played.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "player/player.h"
#include "player_fixture.h"
#include "tools/modplay/channel_meter.h"
#include "tools/modplay/session.h"

namespace {

using player_test::ModuleFile;

// Sample ends, loops, slides of pitch and volume, and a set volume, on all four channels.
ModuleFile BusyModule() {
  ModuleFile mod;
  mod.songLength = 1;
  mod.order = {0};
  mod.SetSample(1, 300, 0);               // one shot: it ends within a row
  mod.SetSample(2, 200, 0, 50, 40, 100);  // looped
  mod.SetSample(3, 400, 0, 64, 0, 400);
  for (int k = 1; k <= 3; ++k) {
    auto& data = mod.instruments[static_cast<size_t>(k - 1)].data;
    for (size_t i = 0; i < data.size(); ++i) {
      data[i] = static_cast<int8_t>((i * (7 + 13 * k)) % 256 - 128);
    }
  }
  for (int row = 0; row < 64; row += 8) {
    mod.SetCell(0, row, 1, 214, 1);
    mod.SetCell(0, row, 2, 428, 2, 0x1, 3);         // slide up
    mod.SetCell(0, row + 1, 3, 320, 3, 0xA, 0x02);  // volume down
    mod.SetCell(0, row + 2, 4, 160, 2, 0xC, 0x30);  // volume 48
    mod.SetCell(0, row + 3, 4, 0, 0, 0x2, 5);       // slide down
    mod.SetCell(0, row + 4, 3, 0, 0, 0xA, 0x40);    // volume up
  }
  return mod;
}

struct MeterCase {
  const char* name;
  std::string module;
};

TEST(ModplayMeter, ChannelSamplesAddUpToWhatTheCardPlays) {
  std::vector<MeterCase> cases = {{"busy", player_test::WriteModule(BusyModule())},
                                  {"shipped", player_test::ShippedModule()}};
  for (const MeterCase& c : cases) {
    pc::Machine machine(player_test::WithCard(pc::BlasterSettings{0x220, 7, 1, 3}));  // mono
    player_test::CaptureSink sink;
    machine.hooks.sound = &sink;
    player_test::FreshPlayer();
    modplay::ChannelMeter meter;
    std::vector<uint8_t> predicted;
    std::vector<int> peaks_seen(4, 0);
    meter.observe = [&](uint64_t first, const std::array<std::vector<int8_t>, 4>& channels) {
      predicted.resize(first + channels[0].size());
      for (size_t i = 0; i < channels[0].size(); ++i) {
        int sum = 0;
        for (size_t ch = 0; ch < 4; ++ch) {
          sum += channels[ch][i];
          peaks_seen[ch] = std::max(peaks_seen[ch], std::abs(int{channels[ch][i]}));
        }
        predicted[first + i] = static_cast<uint8_t>(sum + 0x80);
      }
    };
    player::StartPlayer(c.module, modplay::kRate, player::DetectBlaster(), 7);
    player::PrimeOutput(800);
    for (int frame = 0; frame < 60 * 20; ++frame) {
      player::ServiceOutput();
      player::RestartSongIfEnded();
      machine.AdvanceTo(machine.Now() + modplay::kFrame);
    }
    player::StopPlayer();
    // From the first tick, one sample in, to what both have.
    const size_t n = std::min(predicted.size(), sink.played.size());
    ASSERT_GT(n, 8000u * 15) << c.name;
    size_t differ = 0;
    for (size_t i = 1; i < n; ++i) differ += predicted[i] != sink.played[i];
    EXPECT_EQ(differ, 0u) << c.name;
    for (size_t ch = 0; ch < 4; ++ch) EXPECT_GT(peaks_seen[ch], 0) << c.name << " " << ch;
  }
}

// The peak of a channel over a stretch of output is of the ticks that stretch covers.
TEST(ModplayMeter, PeaksAreOfTheStretchAsked) {
  ModuleFile mod;
  mod.songLength = 1;
  mod.order = {0};
  mod.SetSample(1, 2000, 100, 64, 0, 2000);   // 100 x 64 / 256 = 25 on every sample
  mod.SetSample(2, 2000, -100, 32, 0, 2000);  // floor(-100 x 32 / 256) = -13
  mod.SetCell(0, 0, 1, 428, 1);
  mod.SetCell(0, 8, 3, 428, 2);  // from row 8 on
  pc::Machine machine(player_test::WithCard(pc::BlasterSettings{0x220, 7, 1, 3}));
  player_test::FreshPlayer();
  modplay::ChannelMeter meter;
  player::StartPlayer(player_test::WriteModule(mod), modplay::kRate, player::DetectBlaster(), 7);
  player::PrimeOutput(800);
  player::StopPlayer();
  constexpr uint64_t kRow8 = 801 + 8 * 960;
  EXPECT_EQ(meter.Take(0, 801), (modplay::ChannelPeaks{0, 0, 0, 0}));
  EXPECT_EQ(meter.Take(801, kRow8), (modplay::ChannelPeaks{25, 0, 0, 0}));
  EXPECT_EQ(meter.Take(kRow8, kRow8 + 100), (modplay::ChannelPeaks{25, 0, 13, 0}));
}

}  // namespace
