// Hostile and real modules through the loader and the show's music: every shared module and a
// table of hand-made damaged ones play in mono and stereo (or end with the right error), and
// playing never reads a byte outside the module's own heap blocks; mixed in runs, as the
// programs mix, each gives the same sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "hostile_play.h"
#include "pc/simd.h"
#include "player/module.h"
#include "player_fixture.h"

namespace {

using player_test::ModuleFile;
using player_test::WriteTemp;

// The shared corpus's modules by name, or the shipped module when the corpus is absent.
std::vector<std::string> SharedModNames() {
  std::vector<std::string> names;
  for (const std::string& path : player_test::CorpusOrShipped()) {
    names.push_back(std::filesystem::path(path).filename().string());
  }
  return names;
}

std::string SharedModPath(const std::string& name) {
  const std::string corpus = player_test::SharedMods() + "/" + name;
  return std::filesystem::exists(corpus) ? corpus : player_test::ShippedModule();
}

void ExpectCleanPlay(const hostile::PlayResult& r, double seconds, int channels) {
  EXPECT_EQ(r.code, 0);
  EXPECT_GT(r.reads, 0u);
  EXPECT_EQ(r.stray_reads, 0u) << "first at linear " << std::hex << r.first_stray;
  EXPECT_EQ(r.stray_positions, 0u);
  EXPECT_FALSE(r.blocks_left);
  // The card never starves for long: nearly every second of the run was played.
  EXPECT_GE(r.bytes_played, static_cast<uint64_t>((seconds - 5) * 8000 * channels));
}

// The mixer as the programs run it, in runs at every level of its kernels, gives the sound
// of one sample at a time byte for byte; this is also where the sanitizers see those paths.
void ExpectSameInRuns(const std::string& path, uint8_t type, double seconds,
                      const hostile::PlayResult& watched) {
  for (pc::SimdLevel level : pc::AvailableSimdLevels()) {
    SCOPED_TRACE(pc::SimdLevelName(level));
    const pc::ScopedSimdLevel at(level);
    const hostile::PlayResult r =
        hostile::PlayFile(path, type, seconds, 800, hostile::Mixer::kRuns);
    EXPECT_EQ(r.code, watched.code);
    EXPECT_EQ(r.bytes_played, watched.bytes_played);
    EXPECT_EQ(r.sound_hash, watched.sound_hash);
    EXPECT_EQ(r.stray_positions, 0u);
    EXPECT_FALSE(r.blocks_left);
  }
}

class HostileCorpus : public ::testing::TestWithParam<std::string> {};

// A minute of each shared module (or of the shipped one) in mono on a Sound Blaster 2.0 and
// in stereo on a Pro.
TEST_P(HostileCorpus, PlaysAMinuteInMonoAndStereoInsideItsBlocks) {
  const std::string path = SharedModPath(GetParam());
  for (uint8_t type : {uint8_t{3}, uint8_t{4}}) {
    SCOPED_TRACE(type == 3 ? "mono" : "stereo");
    const hostile::PlayResult r = hostile::PlayFile(path, type, 60);
    ExpectCleanPlay(r, 60, type == 3 ? 1 : 2);
    ExpectSameInRuns(path, type, 60, r);
    // Read as 15 instruments the six-channel file has song length 0, so the frame loop
    // restarts it every frame; in stereo the first half holds too few rows to reach a note.
    if (GetParam() == "starpaws.mod" && type == 4) continue;
    EXPECT_GT(r.sounding_bytes, 1000u);  // music is heard
  }
}

INSTANTIATE_TEST_SUITE_P(Shared, HostileCorpus, ::testing::ValuesIn(SharedModNames()),
                         [](const ::testing::TestParamInfo<std::string>& p) {
                           std::string n = p.param;
                           for (char& c : n) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return n;
                         });

// A well-formed tune: two looping instruments on all four channels over two patterns.
ModuleFile Tune() {
  ModuleFile mod;
  mod.SetSample(1, 400, 40, 64, 0, 400);
  mod.SetSample(2, 300, -30, 48, 100, 50);
  for (int row = 0; row < 64; row += 4) {
    mod.SetCell(0, row, 1 + row / 4 % 4, static_cast<uint16_t>(200 + 4 * row), 1);
    mod.SetCell(1, row, 1 + (row / 4 + 2) % 4, 428, 2);
  }
  mod.order[1] = 1;
  mod.songLength = 2;
  return mod;
}

std::vector<uint8_t> Cut(const ModuleFile& mod, size_t size) {
  std::vector<uint8_t> bytes = mod.Bytes();
  bytes.resize(size);
  return bytes;
}

// One instrument of `words` words, played on every channel at a high pitch.
ModuleFile OneSample(uint16_t words, uint16_t repeatStart = 0, uint16_t repeatLength = 0) {
  ModuleFile mod;
  mod.SetSample(1, words, 0, 64, repeatStart, repeatLength);
  auto& data = mod.instruments[0].data;
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<int8_t>(i * 13);
  for (int c = 1; c <= 4; ++c) mod.SetCell(0, 0, c, static_cast<uint16_t>(113 + c), 1);
  mod.songLength = 127;  // the one pattern over and over
  return mod;
}

ModuleFile WithOrders(std::vector<uint8_t> orders) {
  ModuleFile mod = Tune();
  mod.order = {};
  std::copy(orders.begin(), orders.end(), mod.order.begin());
  mod.songLength = static_cast<uint8_t>(orders.size());
  return mod;
}

std::vector<uint8_t> Noise(size_t size) {
  std::mt19937 rng(1234);
  std::vector<uint8_t> bytes(size);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng());
  return bytes;
}

struct HostileCase {
  const char* name;
  std::function<std::vector<uint8_t>()> bytes;
  int code;                // the loader's code
  bool heap_kept = false;  // an error after the output buffer was reserved keeps it
};

class HostileModule : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileModule, PlaysInsideItsBlocksOrFailsWithItsCode) {
  const HostileCase& c = GetParam();
  const std::string path = WriteTemp(c.bytes(), "hostile.mod");
  for (uint8_t type : {uint8_t{3}, uint8_t{4}}) {
    SCOPED_TRACE(type == 3 ? "mono" : "stereo");
    const hostile::PlayResult r = hostile::PlayFile(path, type, 12);
    if (c.code != 0) {
      EXPECT_EQ(r.code, c.code);
      if (!c.heap_kept) {
        EXPECT_EQ(r.heap_lost, 0u);
      }
      continue;
    }
    ExpectCleanPlay(r, 12, type == 3 ? 1 : 2);
    ExpectSameInRuns(path, type, 12, r);
  }
}

const HostileCase kHostileCases[] = {
    // Every truncation class: short reads are not checked, blocks keep what they held.
    {"empty_file", [] { return std::vector<uint8_t>{}; }, 0},
    {"cut_in_instrument_records", [] { return Cut(Tune(), 300); }, 0},
    {"cut_before_signature", [] { return Cut(Tune(), 1000); }, 0},
    {"cut_in_15_instrument_order_table",
     [] {
       ModuleFile mod = Tune();
       mod.wide = false;
       return Cut(mod, 520);
     },
     0},
    {"cut_in_first_pattern", [] { return Cut(Tune(), 1084 + 500); }, 0},
    {"cut_in_second_pattern", [] { return Cut(Tune(), 1084 + 1024 + 7); }, 0},
    {"cut_in_sample_data", [] { return Cut(Tune(), 1084 + 2048 + 333); }, 0},
    {"all_zero", [] { return std::vector<uint8_t>(2108, 0); }, 0},
    // Sample lengths at and around the edges of the 16-bit offsets.
    {"sample_0_words", [] { return OneSample(0).Bytes(); }, 0},
    {"sample_1_word", [] { return OneSample(1).Bytes(); }, 0},
    {"sample_2_words", [] { return OneSample(2).Bytes(); }, 0},
    {"sample_3_words_looping", [] { return OneSample(3, 0, 3).Bytes(); }, 0},
    {"sample_32767_words", [] { return OneSample(32767, 100, 32667).Bytes(); }, 0},
    {"sample_65535_words", [] { return OneSample(65535, 0, 65535).Bytes(); }, 0},
    {"sample_65535_words_not_in_file", [] { return Cut(OneSample(65535), 2108 + 10); }, 0},
    // Loops that start at or past the end of the sample (clipped end): no loop at all.
    {"loop_starts_past_end", [] { return OneSample(100, 150, 10).Bytes(); }, 0},
    {"loop_starts_at_end", [] { return OneSample(100, 100, 1).Bytes(); }, 0},
    {"loop_starts_past_end_far", [] { return OneSample(100, 65535, 65535).Bytes(); }, 0},
    {"loop_last_byte", [] { return OneSample(100, 99, 8).Bytes(); }, 0},
    // Order entries naming patterns at and past the table's 128.
    {"order_127", [] { return WithOrders({127}).Bytes(); }, 0},
    {"order_128",
     [] {
       return WithOrders({0, 128}).Bytes();
     },
     0},
    {"order_255",
     [] {
       return WithOrders({255, 1, 0}).Bytes();
     },
     0},
    {"jump_to_position_255",
     [] {
       ModuleFile mod = Tune();
       mod.SetCell(0, 3, 2, 0, 0, 0x0B, 0xFF);
       return mod.Bytes();
     },
     0},
    {"tiny_periods_and_top_speed",
     [] {
       ModuleFile mod = Tune();
       mod.SetCell(0, 1, 1, 1, 1);
       mod.SetCell(0, 1, 2, 2, 2, 0x01, 0xFF);
       mod.SetCell(0, 1, 3, 0xFFF, 1, 0x02, 0xFF);
       mod.SetCell(0, 2, 4, 0, 0, 0x0F, 0xFF);
       return mod.Bytes();
     },
     0},
    {"noise_2MB", [] { return Noise(2 << 20); }, 2},
    {"noise_60KB", [] { return Noise(60000); }, 2},  // its lengths claim more than the heap
    // Larger than the heap: by its file size, by what its records claim, and by leaving no
    // room for the output buffer.
    {"samples_larger_than_heap",
     [] {
       ModuleFile mod = Tune();
       for (int k = 1; k <= 12; ++k) mod.SetSample(k, 30000, 1);
       return mod.Bytes();
     },
     2},
    {"records_claim_more_than_heap",
     [] {
       ModuleFile mod = Tune();
       for (int k = 1; k <= 31; ++k) mod.instruments[static_cast<size_t>(k - 1)].words = 65535;
       return Cut(mod, 3132);
     },
     2},
    {"no_room_for_output_buffer",
     [] {
       ModuleFile mod = Tune();
       for (int k = 1; k <= 7; ++k) mod.SetSample(k, 32000, 1);
       return mod.Bytes();
     },
     2, true},
};

INSTANTIATE_TEST_SUITE_P(Hostile, HostileModule, ::testing::ValuesIn(kHostileCases),
                         [](const ::testing::TestParamInfo<HostileCase>& p) {
                           return std::string(p.param.name);
                         });

// The loop rule that keeps a channel on its own sample: a loop start at or past the clipped
// loop end means no loop, and the sample plays once.
TEST(HostileLoop, StartPastTheEndDoesNotLoop) {
  pc::Machine m(player_test::WithCard());
  player_test::FreshPlayer();
  const std::string path = WriteTemp(OneSample(100, 150, 10).Bytes(), "loop.mod");
  ASSERT_EQ(player::LoadModule(path, 8000), 0);
  EXPECT_EQ(player::SampleTable[1].loopStart, 0);
  EXPECT_EQ(player::SampleTable[1].loopEnd, player::SampleTable[1].endOffset);
}

// A file just under 4 GB (sparse) is far larger than the heap: the size check must not wrap.
TEST(HostileSize, FileNear4GBIsError2) {
  const std::string path = WriteTemp({}, "huge.mod");
  std::error_code ec;
  std::filesystem::resize_file(path, 0xFFFFFFFFull - 5000, ec);
  if (ec) GTEST_SKIP() << "no sparse file: " << ec.message();
  const hostile::PlayResult r = hostile::PlayFile(path, 4, 1);
  std::filesystem::remove(path);
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.heap_lost, 0u);
}

}  // namespace
