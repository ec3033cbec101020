// The mixers produce long stretches of output in one go; every byte, channel state and
// counter must come out as the sample-at-a-time way gives them. A watcher of memory reads
// makes the mixers take that way, so each case runs that way and in runs at every level of
// wide loops the processor has (the plain loops included), and the results must agree.
// A hand-made song plays the same way with the sequencer changing the samples.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <random>
#include <vector>

#include "hostile_play.h"
#include "pc/heap.h"
#include "pc/machine.h"
#include "pc/simd.h"
#include "player/mixer.h"
#include "player/state.h"
#include "player_fixture.h"

namespace {

struct Voice {
  uint16_t start = 0;  // position, from the sample block's first byte
  uint16_t end = 0;
  uint16_t loopStart = 0, loopEnd = 0;
  uint16_t step = 0x100;  // 8.8
  uint8_t fraction = 0;
  uint8_t volume = 64;
  bool on = true;
  int16_t from_out = 0;  // not 0: the sample's segment this many paragraphs from the output's
};

struct RunCase {
  const char* name;
  std::vector<Voice> voices;  // channels from 1
  bool stereo = false;
  uint16_t mixPos = 0, mixEnd = 4000;
  uint16_t toTick = 37, perTick = 37;
  std::vector<uint16_t> counts;  // successive calls
};

void PrintTo(const RunCase& rc, std::ostream* os) {
  *os << rc.name;
}

struct Result {
  std::vector<uint8_t> out;
  std::vector<player::ChannelRecord> channels;
  uint16_t mixPos;
  uint8_t halfReady;
  uint16_t toTick;
  uint32_t mixed;
  uint8_t tickCounter;
};

bool Same(const player::ChannelRecord& a, const player::ChannelRecord& b) {
  return a.position == b.position && a.fraction == b.fraction && a.segment == b.segment &&
         a.endOffset == b.endOffset && a.loopStart == b.loopStart && a.loopEnd == b.loopEnd &&
         a.stepWhole == b.stepWhole && a.stepFraction == b.stepFraction && a.volume == b.volume;
}

enum class Way { kRuns, kOneAtATime };

Result Mix(const RunCase& rc, Way way) {
  pc::Machine machine;
  player_test::FreshPlayer();
  if (way == Way::kOneAtATime) machine.probes.on_read = [](uint32_t) {};
  const pc::FarPtr out = pc::GetMem(0x10000);
  const pc::FarPtr sample = pc::GetMem(0x10000);
  std::mt19937 rng(11);
  for (uint32_t i = 0; i < 0x10000; ++i)
    machine.ram()[pc::Linear(sample.seg, 0) + i] = static_cast<uint8_t>(rng());
  std::memset(machine.ram() + pc::Linear(out.seg, 0), 0x33, 0x10000);

  for (int c = 1; c <= player::kChannels; ++c) {
    player::ChannelRecord& ch = player::ChannelState[c];
    ch = {};
    if (static_cast<size_t>(c) > rc.voices.size()) continue;
    const Voice& v = rc.voices[static_cast<size_t>(c - 1)];
    ch.segment = !v.on ? 0 : v.from_out ? static_cast<uint16_t>(out.seg + v.from_out) : sample.seg;
    ch.position = v.start;
    ch.fraction = v.fraction;
    ch.endOffset = v.end;
    ch.loopStart = v.loopStart;
    ch.loopEnd = v.loopEnd;
    ch.stepWhole = static_cast<uint8_t>(v.step >> 8);
    ch.stepFraction = static_cast<uint8_t>(v.step);
    ch.volume = v.volume;
  }
  player::MixSegment = out.seg;
  player::MixPos = rc.mixPos;
  player::MixEnd = rc.mixEnd;
  player::SamplesToTick = rc.toTick;
  player::SamplesPerTick = rc.perTick;
  // Ticks without a row: no note is decoded within the case.
  player::Speed = 255;
  player::TickCounter = 255;
  for (uint16_t count : rc.counts) {
    if (player::HalfReady) break;
    (rc.stereo ? player::MixStereo : player::MixMono)(count);
  }
  Result r;
  r.out = player_test::MixedBytes(0, 0xFFFF);
  for (int c = 1; c <= player::kChannels; ++c) r.channels.push_back(player::ChannelState[c]);
  r.mixPos = player::MixPos;
  r.halfReady = player::HalfReady;
  r.toTick = player::SamplesToTick;
  r.mixed = player::SamplesMixed;
  r.tickCounter = player::TickCounter;
  return r;
}

class PlayerMixRuns : public ::testing::TestWithParam<RunCase> {};

TEST_P(PlayerMixRuns, SameAsOneSampleAtATime) {
  const Result single = Mix(GetParam(), Way::kOneAtATime);
  for (pc::SimdLevel level : pc::AvailableSimdLevels()) {
    SCOPED_TRACE(pc::SimdLevelName(level));
    const pc::ScopedSimdLevel at(level);
    const Result runs = Mix(GetParam(), Way::kRuns);
    EXPECT_EQ(runs.out, single.out);
    for (int c = 0; c < player::kChannels; ++c)
      EXPECT_TRUE(Same(runs.channels[c], single.channels[c])) << "channel " << c + 1;
    EXPECT_EQ(runs.mixPos, single.mixPos);
    EXPECT_EQ(runs.halfReady, single.halfReady);
    EXPECT_EQ(runs.toTick, single.toTick);
    EXPECT_EQ(runs.mixed, single.mixed);
    EXPECT_EQ(runs.tickCounter, single.tickCounter);
  }
}

const Voice kLooping{.start = 100, .end = 900, .loopStart = 300, .loopEnd = 420, .step = 0x173};
const Voice kShort{.start = 0, .end = 50, .step = 0x0C1, .volume = 40};
const Voice kFast{.start = 10, .end = 20000, .loopStart = 5, .loopEnd = 20000, .step = 0x3F4};
const Voice kLoud{.start = 2000, .end = 60000, .step = 0x0A7, .fraction = 0xF0, .volume = 255};

INSTANTIATE_TEST_SUITE_P(
    Player, PlayerMixRuns,
    ::testing::Values(
        RunCase{"loops_ends_and_ticks",
                {kLooping, kShort, kFast, kLoud},
                false,
                0,
                4000,
                37,
                37,
                {800, 800, 800, 800, 800, 800}},
        RunCase{"stereo",
                {kLooping, kShort, kFast, kLoud},
                true,
                0,
                4001,
                5,
                160,
                {1, 700, 999, 3, 2000, 2000}},
        // Channels that meet their ends inside long runs, each on its own: a loop of a few
        // bytes wrapped many times a run, a first channel that stops halfway, a silent one
        // that loops, and a loop whose end lies before its start.
        RunCase{"short_loops_inside_runs",
                {{.start = 40, .end = 60, .loopStart = 500, .loopEnd = 504, .step = 0x0C1},
                 {.start = 0, .end = 300, .step = 0x1A0, .volume = 30},
                 {.start = 900,
                  .end = 950,
                  .loopStart = 800,
                  .loopEnd = 830,
                  .step = 0x0F0,
                  .volume = 0},
                 {.start = 5, .end = 40, .loopStart = 90, .loopEnd = 70, .step = 0x100}},
                false,
                0,
                6000,
                900,
                900,
                {2500, 2500, 1000}},
        RunCase{"short_loops_inside_runs_stereo",
                {{.start = 0, .end = 300, .step = 0x1A0, .volume = 30},
                 {.start = 40, .end = 60, .loopStart = 500, .loopEnd = 504, .step = 0x0C1},
                 {.start = 5, .end = 40, .loopStart = 90, .loopEnd = 70, .step = 0x100},
                 {.start = 900,
                  .end = 950,
                  .loopStart = 800,
                  .loopEnd = 830,
                  .step = 0x0F0,
                  .volume = 0}},
                true,
                0,
                6001,
                700,
                700,
                {2000, 2000, 999}},
        // Loops of a few bytes, each gone round many times a run: steps below a byte, of
        // a few bytes, and longer than the loop (every step back to its start); inside the
        // loop already, at its last fraction, and one longer than the loop kernel holds in
        // registers.
        RunCase{
            "short_loops_wrapped_many_times",
            {{.start = 3, .end = 200, .loopStart = 120, .loopEnd = 131, .step = 0x0BC},
             {.start = 40, .end = 72, .loopStart = 40, .loopEnd = 72, .step = 0x258, .volume = 50},
             {.start = 699,
              .end = 700,
              .loopStart = 651,
              .loopEnd = 700,
              .step = 0x3F9,
              .fraction = 0xFF},
             {.start = 900,
              .end = 916,
              .loopStart = 900,
              .loopEnd = 916,
              .step = 0x1345,
              .volume = 255}},
            false,
            0,
            9000,
            1000,
            1000,
            {3000, 3000, 2000}},
        // Loops of one byte, slow and fast, and loops that end before they start (or where
        // they start) with the channel already past the start.
        RunCase{"one_byte_loops_and_loops_ending_before_they_start",
                {{.start = 10, .end = 11, .loopStart = 10, .loopEnd = 11, .step = 0x100},
                 {.start = 20, .end = 30, .loopStart = 29, .loopEnd = 30, .step = 0x3F4},
                 {.start = 95, .end = 70, .loopStart = 90, .loopEnd = 70, .step = 0x0C1},
                 {.start = 300,
                  .end = 300,
                  .loopStart = 300,
                  .loopEnd = 300,
                  .step = 0x001,
                  .volume = 255}},
                false,
                0,
                5000,
                700,
                700,
                {2500, 2000}},
        RunCase{"short_loops_wrapped_many_times_stereo",
                {{.start = 40, .end = 72, .loopStart = 40, .loopEnd = 72, .step = 0x258},
                 {.start = 3, .end = 200, .loopStart = 120, .loopEnd = 131, .step = 0x0BC},
                 {.start = 50,
                  .end = 51,
                  .loopStart = 50,
                  .loopEnd = 51,
                  .step = 0x0C1,
                  .fraction = 0x80},
                 {.start = 900, .end = 916, .loopStart = 900, .loopEnd = 916, .step = 0x1345}},
                true,
                0,
                8001,
                900,
                900,
                {3000, 1000}},
        // Every contribution at full scale: the 8-bit sums wrap.
        RunCase{"wrapping_sums",
                {{.end = 60000, .step = 0x100, .volume = 255},
                 {.start = 7, .end = 60000, .step = 0x101, .volume = 255},
                 {.start = 9, .end = 60000, .step = 0x0FF, .volume = 200},
                 {.start = 3, .end = 60000, .step = 0x2A0, .volume = 255}},
                false,
                0,
                9000,
                1000,
                1000,
                {3000, 3000, 3000}},
        RunCase{"wrapping_sums_stereo",
                {{.end = 60000, .volume = 255},
                 {.start = 7, .end = 60000, .volume = 255},
                 {.start = 9, .end = 60000, .volume = 255},
                 {.start = 3, .end = 60000, .volume = 255}},
                true,
                0,
                9000,
                1000,
                1000,
                {3000, 3000}},
        // Standing still, already past the end, ending at FFFFh, silent and muted channels.
        RunCase{"odd_channels",
                {{.start = 40, .end = 90, .step = 0},
                 {.start = 500, .end = 400, .loopStart = 10, .loopEnd = 30},
                 {.start = 0xFF00, .end = 0xFFFF, .step = 0x1FFF},
                 {.start = 5, .end = 3000, .volume = 0}},
                false,
                0,
                5000,
                0,
                9,
                {600, 600, 600, 600}},
        RunCase{"silent_channel_and_a_loop_of_one_byte",
                {{.on = false}, {.start = 1, .end = 3, .loopStart = 2, .loopEnd = 3, .step = 0x80}},
                false,
                0,
                3000,
                100,
                100,
                {2500}},
        // Samples near the output: just below it (their segment reaches into it, their
        // bytes do not), inside it past the half written, and inside the half itself.
        RunCase{"samples_near_the_output",
                {{.start = 100,
                  .end = 900,
                  .loopStart = 300,
                  .loopEnd = 420,
                  .step = 0x173,
                  .from_out = -0x100},
                 {.start = 0, .end = 3000, .step = 0x0C1, .from_out = 0x100},
                 {.start = 2, .end = 2000, .step = 0x0A7, .from_out = 0x10},
                 kFast},
                false,
                0,
                4000,
                37,
                37,
                {800, 800, 800, 800, 800}},
        // The half's end inside a call, and a position that wraps the 16-bit offset.
        RunCase{"half_end", {kLooping, kFast}, false, 3990, 4000, 37, 37, {5, 30, 30}},
        RunCase{
            "stereo_wraps_the_offset", {kLooping, kFast}, true, 0xFFF0, 0xFFFF, 37, 37, {20, 20}}),
    [](const auto& p) { return std::string(p.param.name); });

// A row every tick, each giving the channels other samples and notes: the sequencer changes
// a channel's sample, its loop and its step inside a call's runs, among loops of a few
// bytes gone round many times, a longer loop, a sample without one, and steps too fast
// for the shortest loop. Played as the programs play, in mono and in stereo.
TEST(PlayerMixRunsSong, SamplesTheSequencerChangesMidRun) {
  player_test::ModuleFile mod;
  struct Instrument {
    uint16_t words, repeatStart, repeatLength;
  };
  const Instrument instruments[] = {{40, 2, 6},  {30, 0, 8},   {60, 10, 16},
                                    {50, 1, 24}, {90, 20, 40}, {70, 0, 0}};
  std::mt19937 rng(3);
  for (size_t k = 0; k < std::size(instruments); ++k) {
    const Instrument& in = instruments[k];
    mod.SetSample(static_cast<int>(k + 1), in.words, 0, static_cast<uint8_t>(20 + 9 * k),
                  in.repeatStart, in.repeatLength);
    for (int8_t& b : mod.instruments[k].data) b = static_cast<int8_t>(rng());
  }
  const uint16_t periods[] = {856, 113, 428, 30, 300, 640, 170, 57};
  mod.songLength = 2;
  mod.order = {0, 1};
  for (size_t p = 0; p < 2; ++p) {
    for (int row = 0; row < 64; ++row) {
      for (int c = 1; c <= player::kChannels; ++c) {
        const size_t i = static_cast<size_t>(row * 3 + c * 5) + p;
        const uint16_t period = row % 5 == c ? 0 : periods[i % std::size(periods)];
        const auto instrument = static_cast<uint8_t>(row % 7 == c ? 0 : 1 + i % 6);
        // Slides and volume changes on some, speed 1 (a row a tick) from the start.
        uint8_t effect = 0, param = 0;
        if (row == 0 && c == 1) {
          effect = 0x0F, param = 1;
        } else if (i % 4 == 1) {
          effect = static_cast<uint8_t>(1 + i % 2), param = static_cast<uint8_t>(i % 9);
        } else if (i % 6 == 2) {
          effect = 0x0C, param = static_cast<uint8_t>(i % 70);
        }
        mod.SetCell(p, row, c, period, instrument, effect, param);
      }
    }
  }
  const std::string path = player_test::WriteModule(mod);
  for (uint8_t type : {uint8_t{3}, uint8_t{4}}) {
    SCOPED_TRACE(testing::Message() << "card type " << int{type});
    const hostile::PlayResult one = hostile::PlayFile(path, type, 4);
    ASSERT_EQ(one.code, 0);
    ASSERT_GT(one.sounding_bytes, 0u);
    for (pc::SimdLevel level : pc::AvailableSimdLevels()) {
      SCOPED_TRACE(pc::SimdLevelName(level));
      const pc::ScopedSimdLevel at(level);
      const hostile::PlayResult runs = hostile::PlayFile(path, type, 4, 800, hostile::Mixer::kRuns);
      EXPECT_EQ(runs.bytes_played, one.bytes_played);
      EXPECT_EQ(runs.sound_hash, one.sound_hash);
      EXPECT_EQ(runs.stray_positions, 0u);
    }
  }
}

}  // namespace
