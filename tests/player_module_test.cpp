/*
 * Checks the module loader by writing small module files with known contents, loading them on a
 * modelled PC and reading the player's global tables and the heap's free space. The tests cover
 * how the file layout is recognised, how patterns and samples are found and stored, how loops and
 * lengths are limited, and what stays allocated after success, failure or FreeModule. The tables
 * count from 1, while the module builder's arrays count from 0. Failure tests shrink the heap
 * first, so that a chosen step of the load runs out of memory.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "case_names.h"
#include "pc/heap.h"
#include "pc/machine.h"
#include "player/module.h"
#include "player/state.h"
#include "player_fixture.h"

namespace {

using player_test::FreshPlayer;
using player_test::ModuleFile;
using player_test::WithCard;
using player_test::WriteModule;
using player_test::WriteTemp;

// The largest free block before the player allocates anything; the failure tests subtract from it
// to leave an exact amount.
constexpr uint32_t kHeapAtStart = 563712;

// The sum is cut to 16 bits, so this reaches only bytes within the block's own segment.
uint8_t BlockByte(const pc::FarPtr& block, uint32_t offset) {
  return pc::peekb(block.seg, static_cast<uint16_t>(block.off + offset));
}

// A one-pattern module whose instrument 1 holds distinct bytes 1, 2, 3, ...
ModuleFile CountingModule(bool wide) {
  // Lengths are in words, so 8 words match the 16 data bytes. Since the bytes differ, reading a
  // sample from the wrong file offset shows up. The one cell puts period 428 on the first row,
  // which gives the pattern a recognisable byte too.
  ModuleFile mod;
  mod.wide = wide;
  mod.instruments[0].words = 8;
  for (int i = 0; i < 16; ++i) mod.instruments[0].data.push_back(static_cast<int8_t>(i + 1));
  mod.SetCell(0, 0, 1, 428, 1);
  return mod;
}

class PlayerLoad : public ::testing::Test {
 protected:
  // As a member, the machine exists before SetUp runs FreshPlayer.
  pc::Machine machine_{WithCard()};
  void SetUp() override { FreshPlayer(); }
  uint8_t Load(const ModuleFile& mod) { return player::LoadModule(WriteModule(mod), 8000); }
};

struct SignatureCase {
  const char* signature;
  bool wide;
};

class PlayerSignature : public PlayerLoad, public ::testing::WithParamInterface<SignatureCase> {};

// A 31-instrument layout whose instrument 16 has a name starting with 5Ah: read as 15
// instruments, that byte is the song length.
TEST_P(PlayerSignature, FirstTwoBytesDecideInstrumentCount) {
  // With 15 instruments the song length lies at 20 + 15 * 30 = 470, which in the 31-instrument
  // layout is the first name byte of instrument 16. The name "Z" puts 5Ah there, so SongLength
  // tells which layout the loader chose: 3 or 5Ah.
  ModuleFile mod = CountingModule(true);
  mod.signature = GetParam().signature;
  mod.songLength = 3;
  mod.instruments[15].name = "Z";
  ASSERT_EQ(Load(mod), player::kLoadOk);
  EXPECT_EQ(player::SongLength, GetParam().wide ? 3 : 0x5A);
  if (GetParam().wide) {
    EXPECT_EQ(player::PatternCount, 1);
    // 428 is 1ACh; the second byte of a cell holds the low eight bits of the period, ACh. The
    // pattern starts at 20 + 31 * 30 + 130 + 4 = 1084 and takes 1024 bytes, so samples start at
    // 2108.
    EXPECT_EQ(BlockByte(player::PatternTable[1], 1), 428 & 0xFF);  // pattern from 1084
    EXPECT_EQ(BlockByte(player::SampleBlocks[1], 0), 1);           // samples from 2108
  }
}

INSTANTIATE_TEST_SUITE_P(Player, PlayerSignature,
                         ::testing::Values(SignatureCase{"M.K.", true}, SignatureCase{"FLT4", true},
                                           SignatureCase{"M.xy", true}, SignatureCase{"FL..", true},
                                           SignatureCase{"M!K!", false},
                                           SignatureCase{"6CHN", false},
                                           SignatureCase{"4CHN", false}),
                         [](const ::testing::TestParamInfo<SignatureCase>& p) {
                           return test_names::Numbered(p.index, p.param.signature);
                         });

TEST_F(PlayerLoad, FifteenInstrumentLayout) {
  ModuleFile mod = CountingModule(false);
  mod.songLength = 2;
  ASSERT_EQ(Load(mod), player::kLoadOk);
  EXPECT_EQ(player::SongLength, 2);
  // Without a signature the pattern starts at 20 + 15 * 30 + 130 = 600.
  EXPECT_EQ(BlockByte(player::PatternTable[1], 1), 428 & 0xFF);  // pattern from 600
  EXPECT_EQ(BlockByte(player::SampleBlocks[1], 0), 1);           // samples from 1624
  EXPECT_EQ(BlockByte(player::SampleBlocks[1], 15), 16);
  for (int k = 16; k <= 31; ++k) EXPECT_EQ(player::SampleTable[k].segment, 0) << k;
}

TEST_F(PlayerLoad, FileTooShortForSignatureHas15Instruments) {
  // The signature would take bytes 1080 to 1083, so only its first byte is present. The one
  // pattern, from 600 to 1624, is cut short as well, and the load still succeeds.
  std::vector<uint8_t> bytes(1081, 0);
  bytes[470] = 9;     // song length of the 15-instrument layout
  bytes[950] = 4;     // and of the 31-instrument one
  bytes[1080] = 'M';  // half a signature
  ASSERT_EQ(player::LoadModule(WriteTemp(bytes, "short.mod"), 8000), player::kLoadOk);
  EXPECT_EQ(player::SongLength, 9);
  EXPECT_EQ(player::PatternCount, 1);
}

TEST_F(PlayerLoad, PatternCountCountsEveryOrderEntry) {
  ModuleFile mod = CountingModule(true);
  for (uint8_t i = 0; i < 10; ++i) mod.order[i] = i;
  // This entry lies past the song length of 10, yet it sets the count: the highest entry, 20, plus
  // one. Going by the played entries alone would give 10 patterns and look for the samples too
  // early in the file.
  mod.order[99] = 20;
  mod.songLength = 10;
  ASSERT_EQ(Load(mod), player::kLoadOk);
  EXPECT_EQ(player::PatternCount, 21);
  for (int p = 1; p <= 21; ++p) EXPECT_FALSE(player::PatternTable[p].IsNil()) << p;
  EXPECT_TRUE(player::PatternTable[22].IsNil());
  EXPECT_EQ(player::OrderTable[1], 0);
  EXPECT_EQ(player::OrderTable[10], 9);
  EXPECT_EQ(player::OrderTable[100], 20);
  // Samples follow all 21 patterns.
  EXPECT_EQ(BlockByte(player::SampleBlocks[1], 0), 1);
}

TEST_F(PlayerLoad, VolumeAndSampleFields) {
  ModuleFile mod = CountingModule(true);
  mod.instruments[0].volume = 80;
  mod.SetSample(2, 20, 5, 33);
  ASSERT_EQ(Load(mod), player::kLoadOk);
  const player::SampleInfo& one = player::SampleTable[1];
  // A volume of 80 is limited to 64.
  EXPECT_EQ(one.volume, 64);
  EXPECT_EQ(one.segment, player::SampleBlocks[1].seg);
  EXPECT_EQ(one.startOffset, 0);
  EXPECT_EQ(one.endOffset, 16);
  EXPECT_EQ(player::SampleTable[2].volume, 33);
  EXPECT_EQ(player::SampleTable[2].endOffset, 40);
  EXPECT_EQ(BlockByte(player::SampleBlocks[2], 0), 5);
}

struct LoopCase {
  uint16_t repeatStart, repeatLength;
  uint16_t loopStart, loopEnd;  // 0, endOffset when the sample does not loop
};

class PlayerLoop : public PlayerLoad, public ::testing::WithParamInterface<LoopCase> {};

// Repeat values are in words and become byte offsets: from 4 for 1 gives 8 to 10. The end is
// clipped to the sample's 100 bytes. A loop that ends before byte 10, or starts at or past the
// sample's end, is dropped. A loop from byte 0 is stored as starting at 1, which keeps it apart
// from the 0 that stands for no loop.
TEST_P(PlayerLoop, LoopRules) {
  ModuleFile mod = CountingModule(true);
  mod.SetSample(1, 50, 1, 64, GetParam().repeatStart, GetParam().repeatLength);
  ASSERT_EQ(Load(mod), player::kLoadOk);
  EXPECT_EQ(player::SampleTable[1].loopStart, GetParam().loopStart);
  EXPECT_EQ(player::SampleTable[1].loopEnd, GetParam().loopEnd);
  EXPECT_EQ(player::SampleTable[1].endOffset, 100);
}

INSTANTIATE_TEST_SUITE_P(Player, PlayerLoop,
                         ::testing::Values(LoopCase{0, 1, 0, 100},      // ends at byte 2
                                           LoopCase{0, 0, 0, 100},      // no repeat at all
                                           LoopCase{0, 8, 1, 16},       // starts at byte 1
                                           LoopCase{4, 1, 8, 10},       // ends just at 10
                                           LoopCase{2, 2, 0, 100},      // ends at 8
                                           LoopCase{10, 200, 20, 100},  // clipped to the end
                                           LoopCase{49, 10, 98, 100},   // starts inside
                                           LoopCase{50, 10, 0, 100},    // starts at the end
                                           LoopCase{60, 10, 0, 100}     // starts past it
                                           ),
                         [](const ::testing::TestParamInfo<LoopCase>& p) {
                           return "repeat_from" + std::to_string(p.param.repeatStart) + "_for" +
                                  std::to_string(p.param.repeatLength);
                         });

TEST_F(PlayerLoad, ShortInstrumentsGetNoBlockAndKeepLaterSamplesInPlace) {
  ModuleFile mod = CountingModule(true);
  mod.SetSample(1, 0, 0, 50);
  mod.SetSample(2, 1, 0x11, 50);
  mod.SetSample(3, 2, 0x22, 50);
  mod.SetSample(4, 3, 0x33, 50);
  ASSERT_EQ(Load(mod), player::kLoadOk);
  // Samples of 0, 2 and 4 bytes count as empty, and their volume becomes 0 although the file says
  // 50. Three words, 6 bytes, are enough for a block.
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(player::SampleTable[k].segment, 0) << k;
    EXPECT_EQ(player::SampleTable[k].volume, 0) << k;
    EXPECT_TRUE(player::SampleBlocks[k].IsNil()) << k;
  }
  // Instrument 4 is read after the 2 + 4 bytes of instruments 2 and 3.
  EXPECT_EQ(player::SampleTable[4].endOffset, 6);
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(BlockByte(player::SampleBlocks[4], i), 0x33) << i;
}

TEST_F(PlayerLoad, HugeSampleIsClippedAndSteppedOver) {
  ModuleFile mod = CountingModule(true);
  // 40000 words are 80000 bytes, more than a 16-bit offset can hold; cut to 16 bits that would be
  // 14464. The length and the loop end are limited to FFFFh instead, so the last byte kept is at
  // FFFEh.
  mod.SetSample(1, 40000, 0x44);
  mod.instruments[0].repeatStart = 0;
  mod.instruments[0].repeatLength = 40000;
  mod.SetSample(2, 4, 0x55);
  ASSERT_EQ(Load(mod), player::kLoadOk);
  EXPECT_EQ(player::SampleTable[1].endOffset, 0xFFFF);
  EXPECT_EQ(player::SampleTable[1].loopEnd, 0xFFFF);
  EXPECT_EQ(BlockByte(player::SampleBlocks[1], 0xFFFE), 0x44);
  // Instrument 2 comes from its own place, 80000 bytes after instrument 1's first byte.
  EXPECT_EQ(BlockByte(player::SampleBlocks[2], 0), 0x55);
  EXPECT_EQ(BlockByte(player::SampleBlocks[2], 7), 0x55);
}

TEST_F(PlayerLoad, MoreThan128PatternsLoadsOnly128) {
  ModuleFile mod = CountingModule(true);
  mod.order[0] = 0;
  mod.order[1] = 199;
  ASSERT_EQ(Load(mod), player::kLoadOk);
  // The count keeps the file's full number, so code that walks PatternTable must stop at 128
  // itself.
  EXPECT_EQ(player::PatternCount, 200);
  for (int p = 1; p <= 128; ++p) EXPECT_FALSE(player::PatternTable[p].IsNil()) << p;
  // The samples still follow all 200 patterns of the file.
  EXPECT_EQ(BlockByte(player::SampleBlocks[1], 0), 1);
}

TEST_F(PlayerLoad, FifteenInstrumentsReadNoExtraRecords) {
  ModuleFile mod = CountingModule(false);
  std::vector<uint8_t> bytes = mod.Bytes();
  // What would be record 16 in the song-length and order area: low byte of its repeat
  // length 01h, a length of 100 words.
  bytes[470 + 29] = 0x01;
  // Lengths are stored high byte first. Read as a record, this would be a usable sample of 200
  // bytes, so an empty entry 16 shows that the loader stopped after 15.
  bytes[470 + 22] = 0x00;
  bytes[470 + 23] = 100;
  const uint32_t before = pc::MaxAvail();
  ASSERT_EQ(player::LoadModule(WriteTemp(bytes, "extra.mod"), 8000), player::kLoadOk);
  EXPECT_EQ(player::SampleTable[16].segment, 0);
  EXPECT_TRUE(player::SampleBlocks[16].IsNil());
  EXPECT_LT(pc::MaxAvail(), before);
}

TEST_F(PlayerLoad, FreeModuleReleasesOnce) {
  const uint32_t before = pc::MaxAvail();
  ASSERT_EQ(Load(CountingModule(true)), player::kLoadOk);
  const uint32_t loaded = pc::MemAvail();
  // Copied now, because the address is needed after FreeModule has released the block.
  const pc::FarPtr header = player::ModuleHeader;
  player::FreeModule();
  EXPECT_EQ(player::ModuleLoaded, 0);
  // The header takes 4096 bytes, the one pattern 1024 and the one sample 16.
  EXPECT_EQ(pc::MemAvail(), loaded + 4096 + 1024 + 16);
  // Someone else gets the header's memory; a second FreeModule must not take it away.
  const pc::FarPtr other = pc::GetMem(4096);
  // The check below means something only if the new block lies exactly where the header was.
  ASSERT_EQ(other.seg, header.seg);
  player::FreeModule();
  EXPECT_TRUE(
      machine_.heap().IsAllocated(pc::Linear(other.seg, 0), pc::Linear(other.seg, 0) + 4096));
  EXPECT_LT(pc::MaxAvail(), before);  // the output buffer stays reserved
}

TEST_F(PlayerLoad, MissingFileIsError1AndKeepsHeader) {
  EXPECT_EQ(player::LoadModule(::testing::TempDir() + "player_no_such.mod", 8000),
            player::kFileNotFound);
  // The header is allocated before the file is opened, and this error path does not release it.
  EXPECT_EQ(pc::MaxAvail(), kHeapAtStart - 4096);
  EXPECT_FALSE(player::ModuleHeader.IsNil());
  EXPECT_EQ(player::ModuleLoaded, 0);
}

TEST_F(PlayerLoad, FileLargerThanHeapIsError2AndLeavesFileOpen) {
  ModuleFile mod = CountingModule(true);
  const std::string path = WriteModule(mod);
  // The loader wants the file size plus 10240 bytes free once the header is allocated. The amount
  // left here falls 16 bytes short of that, so the load fails at this check and gives the header
  // back.
  const uint32_t size = static_cast<uint32_t>(std::filesystem::file_size(path));
  // Leave just too little beside the header for file + 10240.
  pc::GetMem(kHeapAtStart - 4096 - (size + 10240 - 16));
  const uint32_t before = pc::MaxAvail();
  EXPECT_EQ(player::LoadModule(path, 8000), player::kNotEnoughMemory);
  EXPECT_EQ(pc::MaxAvail(), before);
  EXPECT_TRUE(player::ModuleHeader.IsNil());
  ASSERT_EQ(machine_.files().size(), 1u);
  EXPECT_NE(machine_.files()[0], nullptr);
}

TEST_F(PlayerLoad, SampleLargerThanHeapIsError2AndReleasesAll) {
  ModuleFile mod = CountingModule(true);
  mod.SetSample(2, 10, 1);
  std::vector<uint8_t> bytes = mod.Bytes();
  // Instrument 3 claims 30000 words that the file does not hold.
  bytes[20 + 60 + 22] = 30000 >> 8;
  bytes[20 + 60 + 23] = 30000 & 0xFF;
  // 30000 words are 60000 bytes, more than the 40000 left. The file itself is small and passes the
  // size check, so the load fails only at instrument 3, when the header and the sample of
  // instrument 1 must be released again.
  pc::GetMem(kHeapAtStart - 40000);
  const uint32_t before = pc::MaxAvail();
  EXPECT_EQ(player::LoadModule(WriteTemp(bytes, "big.mod"), 8000), player::kNotEnoughMemory);
  EXPECT_EQ(pc::MaxAvail(), before);
  EXPECT_TRUE(player::ModuleHeader.IsNil());
  EXPECT_TRUE(player::SampleBlocks[1].IsNil());
  EXPECT_EQ(player::ModuleLoaded, 0);
}

TEST_F(PlayerLoad, PatternsBeyondHeapAreError2AndReleaseAll) {
  ModuleFile mod = CountingModule(true);
  std::vector<uint8_t> bytes = mod.Bytes();
  // The order table starts at 952 in the 31-instrument layout. 61 patterns of 1024 bytes need
  // 62464 bytes, and 30000 are left.
  bytes[952 + 5] = 60;  // 61 patterns that the file does not hold
  pc::GetMem(kHeapAtStart - 30000);
  const uint32_t before = pc::MaxAvail();
  EXPECT_EQ(player::LoadModule(WriteTemp(bytes, "many.mod"), 8000), player::kNotEnoughMemory);
  EXPECT_EQ(pc::MaxAvail(), before);
  for (int p = 1; p <= 128; ++p) EXPECT_TRUE(player::PatternTable[p].IsNil()) << p;
}

TEST(PlayerLoadNoCard, NoCardIsError3AndAllocatesNothing) {
  pc::Machine m(WithCard(std::nullopt));
  FreshPlayer();
  ModuleFile mod = CountingModule(true);
  EXPECT_EQ(player::LoadModule(WriteModule(mod), 8000), player::kNoSoundCard);
  // Untouched free space shows that the card is checked before the header is allocated.
  EXPECT_EQ(pc::MaxAvail(), kHeapAtStart);
  EXPECT_TRUE(player::ModuleHeader.IsNil());
}

// 160 samples per tick at 8000 samples a second make 50 ticks a second. The step numerator divided
// by a channel's period gives its step in 1/256 bytes: 114432 / 447 = 256, one byte per sample.
TEST_F(PlayerLoad, TimingConstantsFor8000) {
  ASSERT_EQ(Load(CountingModule(true)), player::kLoadOk);
  EXPECT_EQ(player::TimerDivisor, 149);
  EXPECT_EQ(player::SamplesPerTick, 160);
  EXPECT_EQ(player::StepNumerator, 114432u);
}

// Every shared module (or the shipped one, without the corpus) loads, at the program's start
// state, with its patterns and samples.
TEST(PlayerSharedMods, EveryFileLoads) {
  int files = 0;
  for (const std::filesystem::path path : player_test::CorpusOrShipped()) {
    const std::filesystem::directory_entry entry(path);
    ++files;
    // A new machine for each file gives each load a whole heap, whatever the file before it took.
    pc::Machine m(WithCard());
    FreshPlayer();
    const std::string name = entry.path().filename().string();
    ASSERT_EQ(player::LoadModule(entry.path().string(), 8000), player::kLoadOk) << name;
    EXPECT_EQ(player::ModuleLoaded, 1) << name;
    // PatternCount can exceed the 128 table entries, so the expected number of filled entries is
    // limited here.
    const int loaded = std::min<int>(player::PatternCount, 128);
    for (int p = 1; p <= 128; ++p) {
      EXPECT_EQ(player::PatternTable[p].IsNil(), p > loaded) << name << " pattern " << p;
    }
    if (name == "starpaws.mod") {
      // Six channels read as 15 instruments: the order table lies in instrument records.
      for (int k = 16; k <= 31; ++k) EXPECT_EQ(player::SampleTable[k].segment, 0) << k;
    } else {
      EXPECT_GE(player::SongLength, 1) << name;
      int samples = 0;
      for (int k = 1; k <= 31; ++k) samples += player::SampleTable[k].segment != 0;
      EXPECT_GT(samples, 0) << name;
    }
    // The buffer sits on a 64 KB page of its own below the video memory.
    EXPECT_EQ(player::MixBuffer & 0x0FFF, 0) << name;
    // The highest buffer segment that passes is 9000h: 90000h + 10000h = A0000h.
    EXPECT_LE(pc::Linear(player::MixBuffer, 0) + 0x10000u, 0xA0000u) << name;
  }
  // With an empty list the loop would check nothing and the test would still pass.
  EXPECT_GT(files, 0);
}

}  // namespace
