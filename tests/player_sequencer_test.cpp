/*
 * Checks how the sequencer turns pattern rows into channel state, using modules built in the test
 * and no sound output. Sequencer time advances through mixing alone: the fixture mixes up to an
 * exact sample count, ticks and rows fall due on the way, and the test then reads the channel
 * records and the recorded rows. A test fills in its module first, then loads it, then mixes to
 * points that move forward through the song. With 160 samples to a tick and six ticks to a row,
 * those points can be computed from the row number.
 */
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "case_names.h"
#include "pc/machine.h"
#include "player/mixer.h"
#include "player/module.h"
#include "player/sequencer.h"
#include "player/state.h"
#include "player_fixture.h"

namespace {

using player_test::Card;
using player_test::FreshPlayer;
using player_test::MixedBytes;
using player_test::ModuleFile;
using player_test::WithCard;
using player_test::WriteModule;

using Row = std::tuple<uint32_t, int, int>;  // samples before the row, order, row
// RecordRow is a plain function with no object to write to, so the rows go into a global, which
// SetUp clears for each test.
std::vector<Row> g_rows;
void RecordRow(uint32_t samples, int order, int row) {
  g_rows.emplace_back(samples, order, row);
}

// The step is 114432 / period in 256ths, and 114432 / 447 is exactly 256, so one sample byte is
// used for each output byte.
constexpr uint16_t kUnitPeriod = 447;  // a step of exactly 1.0 at 8000 Hz
// The first tick is due after one sample and the row is decoded on the sixth tick, five ticks of
// 160 later.
constexpr uint32_t kFirstRow = 801;    // 1 + 5 x 160
constexpr uint32_t kRow = 960;         // 6 x 160

// A mono card, a module built by the test, the sequencer driven by mixing.
class PlayerSequence : public ::testing::Test {
 protected:
  pc::Machine machine_{WithCard(Card(0x220, 7, 3))};
  ModuleFile mod_;

  void SetUp() override {
    FreshPlayer();
    g_rows.clear();
    mod_.SetSample(1, 200, 100, 64, 0, 200);  // loops for ever
    mod_.SetSample(2, 200, 100, 64, 0, 200);
    mod_.patterns.resize(1);
  }
  // The module is written to a file here, so changes to mod_ after this call have no effect on the
  // song.
  void Load() {
    ASSERT_EQ(player::LoadModule(WriteModule(mod_), 8000), player::kLoadOk);
    player::RowTrace = RecordRow;
  }
  // Mixes until `total` samples have been mixed since the start, as the output would,
  // starting the half again whenever it is full.
  void MixTo(uint32_t total) {
    while (player::SamplesMixed < total) {
      if (player::MixPos >= player::MixEnd) player::MixPos = 0;
      const uint32_t room = player::MixEnd - player::MixPos;
      const auto n = static_cast<uint16_t>(std::min(total - player::SamplesMixed, room));
      player::MixMono(n);
    }
  }
  // Past the five slide ticks of row r of the song (at speed 6), before the next row.
  void MixToEndOfRow(int r) { MixTo(kFirstRow + kRow * static_cast<uint32_t>(r) + 900); }
  // Just past the tick that decodes row r.
  void MixPastRow(int r) { MixTo(kFirstRow + kRow * static_cast<uint32_t>(r) + 1); }
  player::ChannelRecord& Ch(int c) { return player::ChannelState[c]; }
};

TEST_F(PlayerSequence, FirstRowOnSixthTickThenEverySixTicks) {
  mod_.SetCell(0, 0, 1, kUnitPeriod, 1);
  Load();
  MixPastRow(2);
  const std::vector<uint8_t> out = MixedBytes(0, kFirstRow + 1);
  for (uint32_t i = 0; i < kFirstRow; ++i) ASSERT_EQ(out[i], 128) << i;
  // One channel adds a quarter of its value on a mono card: 100 at volume 64 gives 25.
  EXPECT_EQ(out[kFirstRow], 128 + 25);
  EXPECT_EQ(g_rows, (std::vector<Row>{{801, 0, 0}, {1761, 0, 1}, {2721, 0, 2}}));
}

TEST_F(PlayerSequence, PatternsFollowTheOrderTable) {
  mod_.order = {2, 0, 1};
  mod_.patterns.resize(3);
  Load();
  MixPastRow(64);
  EXPECT_EQ(g_rows[63], (Row{kFirstRow + 63 * kRow, 0, 63}));
  EXPECT_EQ(g_rows[64], (Row{kFirstRow + 64 * kRow, 1, 0}));
  // SongPosition already names the entry to be played next. PatternTable counts from 1, so pattern
  // 0 of order entry 1 is found at index 1.
  EXPECT_EQ(player::SongPosition, 2);
  EXPECT_EQ(player::PatternCursor.seg, player::PatternTable[1].seg);
}

TEST_F(PlayerSequence, BreakOnChannel2EndsTheRowThere) {
  mod_.order = {0, 1};
  mod_.patterns.resize(2);
  mod_.SetCell(0, 0, 3, kUnitPeriod, 1, 0xA, 0x01);
  mod_.SetCell(0, 1, 1, kUnitPeriod, 2);
  mod_.SetCell(0, 1, 2, 0, 0, 0xD, 0x32);
  mod_.SetCell(0, 1, 3, 0, 0, 0xC, 0x20);
  mod_.SetCell(0, 1, 4, kUnitPeriod, 1);
  Load();
  MixToEndOfRow(1);
  EXPECT_EQ(Ch(1).instrument, 2);
  EXPECT_EQ(Ch(2).effect, 0xD);
  EXPECT_EQ(Ch(3).effect, 0xA);  // not decoded: goes on sliding
  // One is taken on each of the five slide ticks of row 0 and again on those of row 1. Had C20
  // been decoded, the volume would be 32.
  EXPECT_EQ(Ch(3).volume, 64 - 10);
  EXPECT_EQ(Ch(4).segment, 0);
  MixPastRow(2);
  EXPECT_EQ(std::get<1>(g_rows.back()), 1);
  EXPECT_EQ(std::get<2>(g_rows.back()), 0);  // the parameter is not used
}

TEST_F(PlayerSequence, JumpGoesToFirstRowOfThatPosition) {
  mod_.order = {0, 1, 2, 3, 4, 7, 6, 5};
  mod_.patterns.resize(8);
  mod_.SetCell(0, 0, 1, 0, 0, 0xB, 0x05);
  mod_.SetCell(0, 0, 2, kUnitPeriod, 1);
  Load();
  MixPastRow(1);
  EXPECT_EQ(Ch(2).segment, 0);  // after the jump on channel 1
  // Order entry 5 holds pattern 7, which is PatternTable[8]; entries 5 to 7 are out of sequence so
  // that a position cannot be mistaken for a pattern number.
  EXPECT_EQ(g_rows.back(), (Row{kFirstRow + kRow, 5, 0}));
  EXPECT_EQ(player::SongPosition, 6);
  EXPECT_EQ(player::PatternCursor.seg, player::PatternTable[8].seg);
}

struct SpeedCase {
  uint8_t param;
  uint32_t rowLength;
};

class PlayerSpeed : public PlayerSequence, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(PlayerSpeed, FxxSetsTicksPerRow) {
  mod_.SetCell(0, 0, 1, 0, 0, 0xF, GetParam().param);
  mod_.SetCell(0, 0, 2, 400, 1, 0x1, 0x04);
  mod_.SetCell(0, 1, 2, 0, 0, 0x1, 0x04);
  Load();
  MixTo(kFirstRow + 2 * GetParam().rowLength + 1);
  ASSERT_GE(g_rows.size(), 3u);
  EXPECT_EQ(std::get<0>(g_rows[1]) - std::get<0>(g_rows[0]), GetParam().rowLength);
  EXPECT_EQ(std::get<0>(g_rows[2]) - std::get<0>(g_rows[1]), GetParam().rowLength);
  // Two rows of slides, each on every tick but the row tick.
  const uint32_t ticks = GetParam().rowLength / 160 - 1;
  EXPECT_EQ(Ch(2).period, 400 - 2 * 4 * ticks);
}

INSTANTIATE_TEST_SUITE_P(Player, PlayerSpeed,
                         ::testing::Values(SpeedCase{0x00, 960}, SpeedCase{0x01, 160},
                                           SpeedCase{0x03, 480}, SpeedCase{0x20, 5120}),
                         [](const ::testing::TestParamInfo<SpeedCase>& p) {
                           return test_names::Printf("F%02X", p.param.param);
                         });

struct SlideCase {
  uint8_t effect, param;
  uint16_t period;
  uint16_t expected;  // after the five slide ticks of the row
};

class PlayerSlide : public PlayerSequence, public ::testing::WithParamInterface<SlideCase> {};

// Periods stay within 113 to 856 while sliding: 300 - 200 stops at 113, and 700 + 255 at 856. The
// step has to follow the new period; at 113 it is 1012, that is 3 whole and 244 / 256.
TEST_P(PlayerSlide, PeriodSlidesAndClamps) {
  const SlideCase& sc = GetParam();
  mod_.SetCell(0, 0, 1, sc.period, 1, sc.effect, sc.param);
  Load();
  MixToEndOfRow(0);
  EXPECT_EQ(Ch(1).period, sc.expected);
  const uint32_t step = 114432u / sc.expected;
  EXPECT_EQ(Ch(1).stepWhole, step >> 8);
  EXPECT_EQ(Ch(1).stepFraction, step & 0xFF);
}

INSTANTIATE_TEST_SUITE_P(Player, PlayerSlide,
                         ::testing::Values(SlideCase{0x1, 200, 300, 113},
                                           SlideCase{0x1, 4, 300, 280},
                                           SlideCase{0x1, 1, 100, 113},  // below 113 to start
                                           SlideCase{0x2, 255, 700, 856},
                                           SlideCase{0x2, 10, 700, 750},
                                           SlideCase{0x3, 10, 700, 700},  // no effect
                                           SlideCase{0x0, 10, 700, 700}),
                         [](const ::testing::TestParamInfo<SlideCase>& p) {
                           return test_names::Printf("effect%X%02X_from%d", p.param.effect,
                                                     p.param.param, p.param.period);
                         });

struct VolumeCase {
  uint8_t param;
  uint8_t start;
  uint8_t expected;  // after five ticks
};

class PlayerVolumeSlide : public PlayerSequence,
                          public ::testing::WithParamInterface<VolumeCase> {};

// A low digit other than zero wins over the high one: A13 from 40 goes down 3 on each of five
// ticks to 25, not by the difference of 2 to 30. The result is held between 0 and 64, and
// volumeMemory keeps the volume from before the slide.
TEST_P(PlayerVolumeSlide, SlidesVolumeOnly) {
  mod_.instruments[0].volume = GetParam().start;
  mod_.SetCell(0, 0, 1, kUnitPeriod, 1, 0xA, GetParam().param);
  Load();
  MixToEndOfRow(0);
  EXPECT_EQ(Ch(1).volume, GetParam().expected);
  EXPECT_EQ(Ch(1).volumeMemory, GetParam().start);
}

INSTANTIATE_TEST_SUITE_P(Player, PlayerVolumeSlide,
                         ::testing::Values(VolumeCase{0x10, 60, 64}, VolumeCase{0x30, 10, 25},
                                           VolumeCase{0x0F, 40, 0}, VolumeCase{0x1F, 40, 0},
                                           VolumeCase{0x13, 40, 25}, VolumeCase{0x00, 40, 40}),
                         [](const ::testing::TestParamInfo<VolumeCase>& p) {
                           return test_names::Printf("A%02X_from%d", p.param.param, p.param.start);
                         });

TEST_F(PlayerSequence, InstrumentWithoutPeriodRestoresVolumeMemory) {
  mod_.instruments[0].volume = 40;
  mod_.SetCell(0, 0, 1, kUnitPeriod, 1, 0xA, 0x04);
  mod_.SetCell(0, 1, 1, 0, 2);  // instrument 2 has volume 64
  mod_.SetCell(0, 2, 1, 0, 0, 0xC, 0x30);
  mod_.SetCell(0, 3, 1, 0, 0, 0xA, 0x08);
  mod_.SetCell(0, 4, 1, 0, 1);
  Load();
  MixToEndOfRow(0);
  // Five ticks of 4 take the volume from 40 to 20, while the memory still holds 40.
  EXPECT_EQ(Ch(1).volume, 20);
  const uint16_t position = Ch(1).position;
  MixToEndOfRow(1);
  // The volume comes back from the channel's memory, not from instrument 2, which would give 64.
  // The instrument number changes, yet the old sample keeps sounding.
  EXPECT_EQ(Ch(1).volume, 40);
  EXPECT_EQ(Ch(1).instrument, 2);
  EXPECT_EQ(Ch(1).segment, player::SampleTable[1].segment);  // not restarted
  EXPECT_NE(Ch(1).position, position);
  MixToEndOfRow(3);
  // C30 put 48 in the memory as well, so after the slide down to 8 the next instrument number
  // brings back 48.
  EXPECT_EQ(Ch(1).volume, 48 - 40);
  MixToEndOfRow(4);
  EXPECT_EQ(Ch(1).volume, 48);
}

TEST_F(PlayerSequence, SetVolumeClampsAndSetsMemory) {
  mod_.SetCell(0, 0, 1, kUnitPeriod, 1, 0xC, 0x50);
  mod_.SetCell(0, 1, 1, kUnitPeriod, 0, 0xC, 0x21);
  Load();
  MixToEndOfRow(0);
  // 50h is 80, above the top volume of 64.
  EXPECT_EQ(Ch(1).volume, 64);
  MixToEndOfRow(1);
  EXPECT_EQ(Ch(1).volume, 0x21);
  EXPECT_EQ(Ch(1).volumeMemory, 0x21);
}

TEST_F(PlayerSequence, NoteWithoutInstrument) {
  mod_.SetCell(0, 0, 1, kUnitPeriod, 0);  // fresh channel: stays silent
  mod_.SetCell(0, 0, 2, kUnitPeriod, 1, 0xC, 0x20);
  mod_.SetCell(0, 1, 2, 300, 0);  // restarts instrument 1 at the current volume
  Load();
  MixToEndOfRow(0);
  // The period is stored even though there is no sample to play; segment 0 marks a silent channel.
  EXPECT_EQ(Ch(1).segment, 0);
  EXPECT_EQ(Ch(1).period, kUnitPeriod);
  MixPastRow(1);
  EXPECT_EQ(Ch(2).segment, player::SampleTable[1].segment);
  EXPECT_EQ(Ch(2).position, 1);  // restarted, one step of 381/256 in
  // The instrument's own volume of 64 is not loaded again, because the cell names no instrument.
  EXPECT_EQ(Ch(2).volume, 32);
  EXPECT_EQ(Ch(2).period, 300);
}

TEST_F(PlayerSequence, InstrumentWithoutSampleSilencesChannel) {
  mod_.SetCell(0, 0, 1, kUnitPeriod, 1);
  mod_.SetCell(0, 1, 1, kUnitPeriod, 5);
  Load();
  MixToEndOfRow(0);
  EXPECT_NE(Ch(1).segment, 0);
  MixToEndOfRow(1);
  EXPECT_EQ(Ch(1).segment, 0);
  EXPECT_EQ(Ch(1).volume, 0);
}

TEST_F(PlayerSequence, InstrumentAbove31WithoutPeriodIsIgnored) {
  mod_.instruments[0].volume = 30;
  mod_.SetCell(0, 0, 1, kUnitPeriod, 1, 0xC, 0x10);
  mod_.SetCell(0, 1, 1, 0, 0x21);  // bit 5 of b0: number 33
  // A note without an instrument plays the last accepted one, which shows that number 33 was not
  // remembered.
  mod_.SetCell(0, 2, 1, kUnitPeriod, 0);
  Load();
  MixToEndOfRow(1);
  EXPECT_EQ(Ch(1).instrument, 1);
  EXPECT_EQ(Ch(1).volume, 0x10);
  MixToEndOfRow(2);
  EXPECT_EQ(Ch(1).segment, player::SampleTable[1].segment);
}

TEST_F(PlayerSequence, StepOfTinyPeriodsSaturates) {
  Load();
  player::ChannelRecord ch;
  // 114432 / 1 does not fit in the 16 bits of the step, and period 0 cannot be divided by, so both
  // give FFFFh. Period 2 is the smallest that is really divided: 57216.
  for (uint16_t period : {uint16_t{1}, uint16_t{0}}) {
    ch.period = period;
    player::SetStep(ch);
    EXPECT_EQ(ch.stepWhole, 0xFF) << period;
    EXPECT_EQ(ch.stepFraction, 0xFF) << period;
  }
  ch.period = 2;
  player::SetStep(ch);
  EXPECT_EQ(ch.stepWhole << 8 | ch.stepFraction, 57216);
  // A slide down of 0 on a channel that never had a note gives period 0.
  ch = {};
  ch.effect = 0x2;
  player::TickEffects(ch);
  EXPECT_EQ(ch.period, 0);
  EXPECT_EQ(ch.stepWhole, 0xFF);
}

TEST_F(PlayerSequence, UnloadedPatternPlaysEmpty) {
  mod_.order[0] = 0;
  mod_.order[1] = 150;  // beyond the 128 patterns that load
  mod_.SetCell(0, 63, 1, kUnitPeriod, 1, 0xA, 0x01);
  Load();
  // Row 64 is the first of the empty pattern. Its blank cells clear the slide left by row 63 but
  // start no new note, so the old one is still heard.
  MixPastRow(64);
  EXPECT_EQ(player::PatternCursor.seg, 0);
  EXPECT_EQ(player::SongPosition, 2);
  EXPECT_EQ(Ch(1).effect, 0);
  EXPECT_NE(Ch(1).segment, 0);  // the note goes on
  MixPastRow(127);
  EXPECT_EQ(g_rows.back(), (Row{kFirstRow + 127 * kRow, 1, 63}));
}

TEST_F(PlayerSequence, JumpBeyondOrderTablePlaysEmptyUntilRestart) {
  mod_.SetCell(0, 0, 1, kUnitPeriod, 1);
  mod_.SetCell(0, 0, 2, 0, 0, 0xB, 200);
  Load();
  MixPastRow(3);
  // The entry being played is SongPosition - 1, here 200. After the restart sets the position to
  // 0, the next row is therefore recorded as order -1, and the row after that as order 0.
  EXPECT_EQ(player::SongPosition, 201);
  EXPECT_EQ(Ch(1).effect, 0);
  EXPECT_NE(Ch(1).segment, 0);
  // The driver's restart: one cell of the next row, then the first position.
  player::RowCounter = 1024;
  player::SongPosition = 0;
  MixPastRow(4);
  EXPECT_EQ(player::SongPosition, 1);
  MixPastRow(5);
  const std::vector<Row> tail(g_rows.end() - 5, g_rows.end());
  EXPECT_EQ(tail, (std::vector<Row>{{kFirstRow + kRow, 200, 0},
                                    {kFirstRow + 2 * kRow, 200, 1},
                                    {kFirstRow + 3 * kRow, 200, 2},
                                    {kFirstRow + 4 * kRow, -1, 63},
                                    {kFirstRow + 5 * kRow, 0, 0}}));
}

TEST_F(PlayerSequence, StartStateAndProgramDefaults) {
  EXPECT_EQ(player::Speed, 6);
  EXPECT_EQ(player::TickCounter, 6);
  EXPECT_EQ(player::MixChunk, 40000);
  EXPECT_EQ(player::HalfLength, 31129);
  EXPECT_EQ(player::MixProc, player::MixMono);
  Load();
  // Loading leaves the first pattern already selected and the position pointing at the second
  // entry. SamplesToTick of 1 together with TickCounter of 6 puts the first row at sample 801.
  EXPECT_EQ(player::SongPosition, 1);
  EXPECT_EQ(player::RowCounter, 1);
  EXPECT_EQ(player::SamplesToTick, 1);
  EXPECT_EQ(player::PatternCursor, player::PatternTable[1]);
  for (int c = 1; c <= 4; ++c) {
    EXPECT_EQ(Ch(c).volume, 64);
    EXPECT_EQ(Ch(c).segment, 0);
  }
}

}  // namespace
